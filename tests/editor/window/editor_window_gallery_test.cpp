// Pictures of an editor window on a two-page agreement, one per mode with a mark of that mode on
// the page, and the page strip, in a light and a dark theme, of the footer of a protected file
// with a long notice, and of the text the editor writes; saved in the build folder
// (gallery/editor/) for people to look at.
#include "editor/signature.h"
#include "editor/window/editor_buttons.h"
#include "editor/window/editor_footer.h"
#include "editor/window/editor_toolbar.h"
#include "editor/window/editor_window_dialogs.h"
#include "editor/window/page_strip.h"
#include "editor/window/pdf_editor_view.h"
#include "editor_window_scene.h"
#include "catalog/option_enums.h"
#include "look/alert.h"
#include "look/screen_fit.h"
#include "look/theme_center.h"
#include "look/styled_button.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QLayout>
#include <gtest/gtest.h>

namespace quarrix {

using editor::Mode;

namespace {

QString galleryFolder() {
    const QString folder = QStringLiteral(QUARRIX_GALLERY_DIR "/editor");
    QDir().mkpath(folder);
    return folder;
}

// An agreement in 11-point text with a heading, numbered clauses and signature lines.
std::string agreementPage(int number) {
    std::string content = "BT /F1 18 Tf 72 730 Td (Service Agreement) Tj ET\n";
    const char* clauses[] = {
        "This agreement is made between Northwind Studio (the Client) and",
        "Harbor Design Ltd (the Contractor) for the work described below.",
        "1. Scope. The Contractor designs and delivers the brand guidelines.",
        "2. Fees. The Client pays 12,400 EUR in two equal instalments.",
        "3. Schedule. Drafts are due on 14 March; final files on 2 April.",
        "4. Rights. All delivered work passes to the Client on payment.",
        "5. Termination. Either party may end this agreement in writing",
        "with thirty days notice. Work done until then is paid in full.",
    };
    double y = 690;
    for (const char* clause : clauses) {
        content += "BT /F1 11 Tf 72 " + std::to_string(y) + " Td (" + clause + ") Tj ET\n";
        y -= 22;
    }
    content += "0.2 w 72 200 m 270 200 l S 340 200 m 540 200 l S\n";
    content += "BT /F1 9 Tf 72 186 Td (Client) Tj ET BT /F1 9 Tf 340 186 Td (Contractor) Tj ET\n";
    content += "BT /F1 9 Tf 290 60 Td (Page " + std::to_string(number) + ") Tj ET\n";
    return content;
}

std::string agreementPdf(int pages) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        const size_t pageObject = objects.size() + 1;
        kids += std::to_string(pageObject) + " 0 R ";
        const std::string content = agreementPage(i + 1);
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                          "/Contents " + std::to_string(pageObject + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return testing::pdfFromObjects(objects);
}

}  // namespace

TEST(EditorGallery, EveryModeAndTheStripInTwoThemes) {
    testing::EditorScene scene;
    const auto file = scene.folder.path() / "Agreement.pdf";
    std::ofstream(file, std::ios::binary) << agreementPdf(4);
    auto& window = scene.open(file);
    auto& editor = window.editor();
    testing::Pointer pointer{window};
    const auto page = editor.pages()[0];
    // One mark of each kind, as a person marking up a contract would leave them.
    editor.setMode(Mode::Highlight);
    pointer.drag(page, {70, 650}, {420, 648});
    editor.setMode(Mode::Underline);
    pointer.drag(page, {70, 628}, {420, 626});
    editor.setMode(Mode::Rectangle);
    pointer.drag(page, {66, 553}, {430, 595});
    editor.setMode(Mode::Draw);
    pointer.drag(page, {360, 205}, {470, 225}, 24);
    editor.setMode(Mode::WhiteOut);
    pointer.drag(page, {211, 620}, {268, 635});

    for (AppTheme theme : {AppTheme::Pearl, AppTheme::Espresso}) {
        ThemeCenter::shared().apply(theme, AppAppearance::System);
        testing::settle(50);
        for (const auto& info : editor::allModes()) {
            editor.setMode(info.mode);
            if (info.mode == Mode::Select) pointer.click(page, {68, 570});  // the box, selected
            window.refreshNow();
            testing::EditorScene::idle(window);
            testing::settle(30);
            const QString name = QStringLiteral("%1/%2-%3.png")
                                     .arg(galleryFolder(), QString::fromStdString(std::string(rawValue(theme))),
                                          QString::fromUtf8(info.rawValue.data(), qsizetype(info.rawValue.size())));
            ASSERT_TRUE(window.window()->grab().save(name));
        }
        auto* strip = window.rootView().editorContent()->pageList()->parentWidget();
        strip->grab().save(QStringLiteral("%1/%2-strip.png")
                               .arg(galleryFolder(), QString::fromStdString(std::string(rawValue(theme)))));
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

// A protected file shows a third switch; a long notice beside it is cut in the middle, never the
// switches' captions or the buttons.
TEST(EditorGallery, FooterWithALongNoticeKeepsItsCaptions) {
    testing::EditorScene scene;
    const auto plain = scene.pdf("plain.pdf", testing::letterPages(3));
    const auto file = scene.folder.path() / "Quarterly statement of the northern region accounts.pdf";
    testing::commandOutput("qpdf --encrypt secret secret 256 -- " + testing::quoted(plain) + " " + testing::quoted(file));
    editor::editorPrompts().password = [](QWidget*, const QString&, bool) { return std::optional<std::string>("secret"); };
    auto& window = scene.open(file);
    auto& editor = window.editor();
    editor.extract("1-2");
    ASSERT_TRUE(editor.notice());

    for (const auto& [theme, appearance, name] :
         {std::tuple{AppTheme::Classic, AppAppearance::Light, "classic-light"},
          std::tuple{AppTheme::Espresso, AppAppearance::Dark, "espresso-dark"}}) {
        ThemeCenter::shared().apply(theme, appearance);
        testing::settle(30);
        // The narrowest window, and the one it opens at.
        for (int width : {960, 1180}) {
            window.window()->resize(width, 760);
            window.refreshNow();
            testing::settle(30);
            auto* footer = window.rootView().editorContent()->footer();  // new with each theme
            const auto switches = footer->findChildren<editor::SwitchToggle*>();
            ASSERT_EQ(switches.size(), 3);
            for (const auto* toggle : switches) {
                EXPECT_TRUE(toggle->isVisible());
                EXPECT_GE(toggle->width(), toggle->sizeHint().width()) << toggle->text().toStdString() << " at " << width;
            }
            for (const auto* button : {footer->saveAsButton(), footer->saveButton()})
                EXPECT_GE(button->width(), button->sizeHint().width()) << width;
            EXPECT_GE(footer->statusLine()->width(), editor::StatusLine::minimumWidth);
            EXPECT_LE(footer->statusLine()->width(), 260);
            // The row needs no scrolling at these widths: the save button ends inside the footer.
            EXPECT_LE(footer->saveButton()->mapTo(footer, QPoint(footer->saveButton()->width(), 0)).x(), footer->width());
            if (width == 960) EXPECT_LT(footer->statusLine()->width(), footer->statusLine()->sizeHint().width());
            ASSERT_TRUE(footer->grab().save(QStringLiteral("%1/footer-%2-%3.png").arg(galleryFolder(), name).arg(width)));
        }
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

// Pictures of the text the editor writes: a date of the agreement replaced by a weekday, which
// should sit on the clause's line in the clause's size, a typed signature in its script face, and
// Arabic and Hebrew text, in a light and a dark theme.
TEST(EditorGallery, AReplacedWordSitsOnItsLine) {
    testing::EditorScene scene;
    const auto file = scene.folder.path() / "Agreement.pdf";
    std::ofstream(file, std::ios::binary) << agreementPdf(1);
    auto& window = scene.open(file);
    auto& editor = window.editor();
    testing::Pointer pointer{window};
    const auto page = editor.pages()[0];
    const pdf::PageContent* content = nullptr;
    testing::pumpUntil([&] { return (content = window.renderCache().content(*page)) != nullptr; });
    ASSERT_TRUE(content);
    // The glyphs of "14 March" in the schedule clause.
    const std::string wanted = "14 March";
    pdf::Rect first, last;
    bool found = false;
    for (const auto& line : content->lines) {
        std::string text;
        for (const auto& glyph : line.glyphs) text += glyph.text;
        const size_t at = text.find(wanted);
        if (at == std::string::npos) continue;
        first = line.glyphs[at].bounds;
        last = line.glyphs[at + wanted.size() - 1].bounds;
        found = true;
    }
    ASSERT_TRUE(found);
    editor.setMode(Mode::Select);
    const double middle = first.y + first.height / 2;
    pointer.drag(page, {first.x + 0.5, middle}, {last.x + last.width - 0.5, middle});
    ASSERT_TRUE(editor.hasTextSelection());
    const auto replacement = editor.textReplacement();
    ASSERT_TRUE(replacement);
    EXPECT_NEAR(replacement->fontSize, 11, 0.01);
    editor.replaceText(*replacement, "Monday");
    const auto signature = editor::Signature::typed("Zoë Łódź", "DancingScript");
    editor.add({signature->annotation(180, {400, 440}, {0.1, 0.2, 0.6, 1}, page->box)}, page, "Sign");
    // Right-to-left text: Arabic joined, both scripts read from the right.
    editor.addTextBox("مرحبا بالعالم", {72, 520}, page, 16, {0, 0, 0, 1});
    const auto hebrew = editor::Signature::typed("שלום עולם", "DancingScript");
    editor.add({hebrew->annotation(140, {170, 440}, {0.1, 0.2, 0.6, 1}, page->box)}, page, "Sign");
    for (AppTheme theme : {AppTheme::Classic, AppTheme::Espresso}) {
        ThemeCenter::shared().apply(theme, AppAppearance::System);
        testing::settle(50);
        window.refreshNow();
        testing::EditorScene::idle(window);
        testing::settle(30);
        const QString name = QStringLiteral("%1/%2-replaced-word.png")
                                 .arg(galleryFolder(), QString::fromStdString(std::string(rawValue(theme))));
        ASSERT_TRUE(window.window()->grab().save(name));
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

// Pictures of form fields filled in right-to-left scripts: Arabic joined and Hebrew, both read
// from the right, in a single-line and a multi-line field, as the saved copy will draw them.
TEST(EditorGallery, FilledFieldsInRightToLeftScripts) {
    testing::EditorScene scene;
    const auto file = scene.folder.path() / "Form.pdf";
    const std::string widget = "/Type /Annot /Subtype /Widget /FT /Tx /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) /MK << /BC [0] >>";
    std::ofstream(file, std::ios::binary) << testing::pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R] >>",
        "<< " + widget + " /T (name) /Rect [72 700 372 724] >>",
        "<< " + widget + " /T (city) /Rect [72 660 372 684] >>",
        "<< " + widget + " /Ff 4096 /T (notes) /Rect [72 560 272 640] >>",
    });
    auto& window = scene.open(file);
    auto& editor = window.editor();
    const char* values[] = {"مرحبا بالعالم", "שלום עולם", "مَرْحَبًا بالعالم في 2026 — with Latin words inside"};
    for (size_t i = 0; i < editor.formFields().size(); ++i) editor.setFieldText(editor.formFields()[i], values[i]);
    editor.checkFormChanges();
    for (AppTheme theme : {AppTheme::Classic, AppTheme::Espresso}) {
        ThemeCenter::shared().apply(theme, AppAppearance::System);
        testing::settle(50);
        window.refreshNow();
        testing::EditorScene::idle(window);
        testing::settle(30);
        const QString name = QStringLiteral("%1/%2-filled-fields.png")
                                 .arg(galleryFolder(), QString::fromStdString(std::string(rawValue(theme))));
        ASSERT_TRUE(window.window()->grab().save(name));
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

namespace {

// Answers the alert that opens next: pictures it in the gallery, then lets `act` choose.
void answerNextAlert(const QString& picture, std::function<void(Alert&)> act) {
    QTimer::singleShot(0, qApp, [picture, act = std::move(act)] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* alert = qobject_cast<Alert*>(modal);
        if (!alert) {
            ADD_FAILURE() << "no alert opened for " << picture.toStdString();
            if (modal) modal->close();
            return;
        }
        testing::settle(60);
        alert->grab().save(QStringLiteral("%1/%2.png").arg(galleryFolder(), picture));
        act(*alert);
    });
}

void press(Alert& alert, Qt::Key key) {
    QLineEdit* field = alert.findChild<QLineEdit*>();
    QTest::keyClick(field ? static_cast<QWidget*>(field) : &alert, key);
}

}  // namespace

// The editor's messages and questions in the program's look, with their texts and buttons; Return
// takes the default (also from a text field), Escape cancels.
TEST(EditorGallery, AlertsAndPromptsInTwoThemes) {
    const std::pair<AppTheme, AppAppearance> looks[] = {{AppTheme::Classic, AppAppearance::Light},
                                                        {AppTheme::Espresso, AppAppearance::Dark}};
    for (const auto& [theme, appearance] : looks) {
        ThemeCenter::shared().apply(theme, appearance);
        const QString look = theme == AppTheme::Classic ? QStringLiteral("classic-light") : QStringLiteral("espresso-dark");

        answerNextAlert(look + "-alert-error", [](Alert& alert) {
            EXPECT_EQ(alert.button(0)->text(), "OK");
            press(alert, Qt::Key_Return);
        });
        editor::showAlert(nullptr, QStringLiteral("The document couldn’t be saved."),
                          QStringLiteral("The folder “Contracts” is read-only."));

        const std::pair<Qt::Key, editor::CloseChoice> saveAnswers[] = {
            {Qt::Key_Return, editor::CloseChoice::Save}, {Qt::Key_Escape, editor::CloseChoice::Cancel}};
        for (const auto& [key, choice] : saveAnswers) {
            answerNextAlert(look + "-alert-save", [key = key](Alert& alert) {
                EXPECT_EQ(alert.button(0)->text(), "Save");
                EXPECT_EQ(alert.button(1)->text(), "Cancel");
                EXPECT_EQ(alert.button(2)->text(), "Don’t Save");
                press(alert, key);
            });
            EXPECT_EQ(editor::askToSave(nullptr, QStringLiteral("Save your changes to “Agreement.pdf”?"),
                                        QStringLiteral("Your changes are lost if you don’t save them.")),
                      choice);
        }
        answerNextAlert(look + "-alert-save-short", [](Alert& alert) { alert.button(2)->click(); });
        EXPECT_EQ(editor::askToSave(nullptr, QStringLiteral("Save?"), QString()), editor::CloseChoice::DontSave);

        answerNextAlert(look + "-alert-password", [](Alert& alert) {
            EXPECT_EQ(alert.message(), "“Agreement.pdf” is password-protected");
            EXPECT_TRUE(alert.details().startsWith("That password didn’t work.")) << alert.details().toStdString();
            EXPECT_EQ(alert.button(0)->text(), "Open");
            QTest::keyClicks(alert.findChild<QLineEdit*>(), QStringLiteral("s3cret"));
            press(alert, Qt::Key_Return);
        });
        EXPECT_EQ(editor::askPassword(nullptr, QStringLiteral("Agreement.pdf"), true), "s3cret");
        answerNextAlert(look + "-alert-password-first", [](Alert& alert) { press(alert, Qt::Key_Escape); });
        EXPECT_EQ(editor::askPassword(nullptr, QStringLiteral("Agreement.pdf"), false), std::nullopt);

        editor::EditorWindowDialogs dialogs;
        answerNextAlert(look + "-alert-extract", [](Alert& alert) {
            EXPECT_EQ(alert.findChild<QLineEdit*>()->text(), "1-4");
            QTest::keyClicks(alert.findChild<QLineEdit*>(), QStringLiteral("2-3"));  // replaces the selected text
            press(alert, Qt::Key_Return);
        });
        EXPECT_EQ(dialogs.pagesToExtract("Extract which pages?", "Pages 1 to 4.", "1-4"), "2-3");
        answerNextAlert(look + "-alert-extract-cancel", [](Alert& alert) { alert.button(1)->click(); });
        EXPECT_EQ(dialogs.pagesToExtract("Extract which pages?", "Pages 1 to 4.", "1-4"), std::nullopt);
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

// The page strip's menu over an open document, in the look of the theme.
TEST(EditorGallery, PageMenuInTwoThemes) {
    testing::EditorScene scene;
    const auto file = scene.folder.path() / "Agreement.pdf";
    std::ofstream(file, std::ios::binary) << agreementPdf(2);
    auto& window = scene.open(file);
    for (AppTheme theme : {AppTheme::Classic, AppTheme::Espresso}) {
        ThemeCenter::shared().apply(theme, theme == AppTheme::Classic ? AppAppearance::Light : AppAppearance::Dark);
        std::unique_ptr<QMenu> menu(window.rootView().editorContent()->pageList()->makeContextMenu(0));
        menu->popup(QPoint(40, 40));
        menu->setActiveAction(menu->actions().front());
        testing::settle(50);
        ASSERT_TRUE(menu->grab().save(QStringLiteral("%1/%2-page-menu.png")
                                          .arg(galleryFolder(), QString::fromStdString(std::string(rawValue(theme))))));
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

// The window at the size it gets on a 1600 × 1000 screen at one, one and a half and twice the scale
// (its rows scroll across where they do not fit), drawn at that scale, light and dark, with the
// keyboard's ring on the mode buttons, the strip, the page and the save button in turn.
TEST(EditorGallery, AtEachScaleWithTheKeyboardsRing) {
    testing::EditorScene scene;
    const auto file = scene.folder.path() / "Agreement.pdf";
    std::ofstream(file, std::ios::binary) << agreementPdf(3);
    auto& window = scene.open(file);
    QWidget* frame = window.window();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    frame->setMinimumSize(ScreenFit::leastSize);
    auto* content = window.rootView().editorContent();
    struct Scale {
        const char* name;
        qreal factor;
        QSize size;  // the screen's room at that scale, less a title bar
    };
    const Scale scales[] = {{"1x", 1, {1180, 860}}, {"1.5x", 1.5, {1058, 626}}, {"2x", 2, {792, 460}}};
    for (const auto& [appearance, look] : {std::pair{AppAppearance::Light, "light"}, std::pair{AppAppearance::Dark, "dark"}}) {
        ThemeCenter::shared().apply(AppTheme::Classic, appearance);
        testing::settle(50);
        content = window.rootView().editorContent();
        for (const Scale& scale : scales) {
            frame->resize(scale.size);
            // The new size is laid out and painted first; the paint asks for the pages at it.
            testing::settle(100);
            testing::EditorScene::idle(window);
            const std::pair<const char*, QWidget*> stops[] = {
                {"modes", content->toolbar()->modeButtons().front()},
                {"strip", content->pageList()},
                {"page", &window.pageView()},
                {"save", content->footer()->saveButton()},
            };
            frame->setAttribute(Qt::WA_KeyboardFocusChange);
            for (const auto& [stop, control] : stops) {
                control->setFocus(Qt::TabFocusReason);
                testing::settle(60);
                QImage image((QSizeF(frame->size()) * scale.factor).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale.factor);
                image.fill(Qt::transparent);
                frame->render(&image);
                ASSERT_TRUE(image.save(QStringLiteral("%1/scale-%2-%3-focus-%4.png").arg(galleryFolder(), scale.name, look, stop)));
            }
        }
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

}  // namespace quarrix
