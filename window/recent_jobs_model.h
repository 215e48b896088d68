// What the "Recent" section of the main column shows: the six newest finished jobs of the
// history as cards, and "Latest 6 of N" when the history holds more. Finish times are written the
// way the user's locale writes a month, day and time of day.
#pragma once

#include "app/job_record.h"

#include <QString>

#include <string>
#include <vector>

namespace quarrix {

struct RecentCardModel {
    enum class Mark { None, Stopped, Failures };

    QUuid id;
    ToolCategory category = ToolCategory::Image;
    QString tag;       // the category's short name
    Mark mark = Mark::None;
    QString headline;  // "<tool title> – <source>"
    QString summary;
    QString finished;  // month, day, hour and minute in the locale's form
    Paths revealed;    // what the reveal button selects: the first 300 outputs
    bool showsReveal = false;

    static RecentCardModel make(const JobRecord& record, const std::string& locale = {});
};

// The locale every view writes a job's time in (the window's recent jobs and the tray's), so one
// job never reads "3:46 AM" in one place and "03:46" in the other.
std::string userLocale();

struct RecentJobsModel {
    static constexpr std::size_t cardLimit = 6;
    static constexpr std::size_t revealLimit = 300;
    static constexpr int minimumColumnWidth = 240;
    static constexpr int spacing = 12;

    bool isEmpty = true;
    QString count;  // "Latest 6 of 7"; empty while every record has a card
    std::vector<RecentCardModel> cards;

    // `locale` is the user's (an ICU or POSIX name); empty: ICU's default.
    static RecentJobsModel make(const JobRecords& history, const std::string& locale = {});
    // How many columns of at least 240 fit in `width`, 12 apart; at least one.
    static int columns(int width);

    static QString title();        // "Recent"
    static QString placeholder();  // "Finished jobs appear here, with a shortcut to their results."
    static QString revealTooltip();
    static QString revealAccessibleName();
};

}  // namespace quarrix
