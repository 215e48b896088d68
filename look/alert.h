// A question or a message in the program's own look, where a stock message box would be a grey
// system box over the pastel windows: the pastel background, the logo, the message in the rounded
// face, the details below it and pill buttons, the first one the default (the accent pill, on the
// right, pressed by Return). Escape and closing the box choose nothing.
#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace quarrix {

class ThemedLabel;

class Alert : public QDialog {
    Q_OBJECT

public:
    Alert(const QString& message, const QString& details, const QStringList& buttons, QWidget* parent = nullptr);

    // The index in `buttons` of the one pressed; -1 until then, or when closed without a choice.
    int chosen() const { return m_chosen; }
    QAbstractButton* button(int index) const { return m_buttons.at(std::size_t(index)); }
    QString message() const;
    QString details() const;
    // A field or option shown under the details, in the text column; the alert owns it.
    void addAccessory(QWidget* widget);

    // Shows the alert modally and answers chosen().
    int ask();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ThemedLabel* m_message;
    ThemedLabel* m_details;
    QVBoxLayout* m_texts;
    std::vector<QAbstractButton*> m_buttons;
    int m_chosen = -1;
};

}  // namespace quarrix
