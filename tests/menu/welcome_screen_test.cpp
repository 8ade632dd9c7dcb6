/*
 * Shows the welcome screen and the legal notices in real windows and checks what a player can see
 * and press. The screen's three choices come out as signals, its status line appears only with
 * text, and its legal buttons open a LegalNotice dialog as a child of the screen. The notice tests
 * then call LegalNotice directly for the limit per parent and the size, and read its two texts for
 * their structure. Widgets are shown first, because visibility is part of what is checked.
 */
#include "menu/welcome_screen.h"

#include "menu/legal_notice.h"
#include "core/base/build_settings.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

// Counts only visible notices. A closed dialog may remain among the children until it is deleted,
// and it must not pass for an open one.
QList<QDialog *> open_notices(QWidget &parent) {
    QList<QDialog *> open;
    for (QDialog *dialog : parent.findChildren<QDialog *>(QString::fromUtf8(LegalNotice::DIALOG_NAME))) {
        if (dialog->isVisible()) open.append(dialog);
    }
    return open;
}

TEST(WelcomeScreenTest, EachChoiceEmitsItsSignal) {
    QWidget window;
    window.resize(1280, 720);
    // The window is the parent and deletes the screen, so the tests hold only a plain pointer that
    // is valid as long as the window.
    auto *screen = new WelcomeScreen(&window);
    window.show();
    // Pairs a button's object name with the member signal it should emit, so that one loop covers
    // the three choices.
    struct Case {
        const char *node;
        void (WelcomeScreen::*signal)();
    };
    for (const Case &c : {Case{"WelcomeGuest", &WelcomeScreen::guest_requested},
                          Case{"WelcomeRegister", &WelcomeScreen::registration_requested},
                          Case{"WelcomeGoogle", &WelcomeScreen::google_requested}}) {
        // A new spy for each choice, so the count of 1 belongs to this click alone.
        QSignalSpy spy(screen, c.signal);
        auto *button = screen->findChild<QPushButton *>(QString::fromUtf8(c.node));
        ASSERT_NE(button, nullptr) << c.node;
        EXPECT_GE(button->minimumHeight(), 56);
        button->click();
        EXPECT_EQ(spy.count(), 1) << c.node;
    }
    EXPECT_EQ(screen->objectName(), QStringLiteral("WelcomeScreen"));
}

TEST(WelcomeScreenTest, TheStatusLineShowsOnlyWhileItHoldsText) {
    QWidget window;
    window.resize(1280, 720);
    auto *screen = new WelcomeScreen(&window);
    window.show();
    // isVisible is true only when the ancestors are shown too. Without window.show() above, this
    // check would pass whatever the status line did.
    EXPECT_FALSE(screen->status->isVisible());
    screen->set_status(QStringLiteral("Google girişi bu cihazda kullanılamıyor."));
    EXPECT_TRUE(screen->status->isVisible());
    // Text from outside is never read as markup.
    EXPECT_EQ(screen->status->textFormat(), Qt::PlainText);
    // An empty text hides the line again, so there is no separate call to clear it.
    screen->set_status(QString());
    EXPECT_FALSE(screen->status->isVisible());
}

TEST(WelcomeScreenTest, TheLegalButtonsOpenOneDialogAtATime) {
    QWidget window;
    window.resize(1280, 720);
    auto *screen = new WelcomeScreen(&window);
    window.show();
    auto *terms = screen->findChild<QPushButton *>(QStringLiteral("WelcomeTerms"));
    auto *privacy = screen->findChild<QPushButton *>(QStringLiteral("WelcomePrivacy"));
    terms->click();
    // The second click on the same button must not add another notice, and the other button must
    // not replace the one that is open: the title checked below is still that of the terms.
    terms->click();
    privacy->click();  // the same parent never shows both
    QList<QDialog *> open = open_notices(*screen);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->windowTitle(), QStringLiteral("Kullanıcı Sözleşmesi"));
    open[0]->findChild<QPushButton *>(QStringLiteral("LegalClose"))->click();
    // Lets the events left by closing the dialog run before the screen is searched again.
    QApplication::processEvents();
    EXPECT_TRUE(open_notices(*screen).isEmpty());
    // Once the first notice is closed the same parent can show the other, so the limit covers open
    // dialogs and not the life of the screen.
    privacy->click();
    open = open_notices(*screen);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->windowTitle(), QStringLiteral("KVKK Aydınlatma Metni"));
    EXPECT_TRUE(open[0]->isModal());
    open[0]->reject();
}

// The limit of one notice holds for each parent separately: both windows have theirs at the same
// time.
TEST(LegalNoticeTest, TwoParentsEachShowOneAndTheDialogFitsTheWindow) {
    QWidget first;
    first.resize(600, 400);
    QWidget second;
    second.resize(1280, 720);
    first.show();
    second.show();
    LegalNotice::show_on(&first, false);
    // The flag chooses the text: true gives the privacy notice, which the reader is compared with
    // below.
    LegalNotice::show_on(&second, true);
    ASSERT_EQ(open_notices(first).size(), 1);
    ASSERT_EQ(open_notices(second).size(), 1);
    // The small window leaves a margin of 64 in each direction: 600 - 64 is 536 and 400 - 64 is
    // 336. The large one has room for more, and there the dialog stops at 740 by 540.
    EXPECT_EQ(open_notices(first)[0]->size(), QSize(536, 336));
    EXPECT_EQ(open_notices(second)[0]->size(), QSize(740, 540));
    auto *reader = open_notices(second)[0]->findChild<QTextBrowser *>(QStringLiteral("LegalDocument"));
    ASSERT_NE(reader, nullptr);
    // The stored text ends its lines with CR LF, while toPlainText gives a bare LF, so the line
    // ends are made equal before comparing.
    EXPECT_EQ(reader->toPlainText(),
              QString(LegalNotice::PRIVACY).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(reader->textInteractionFlags() & Qt::TextSelectableByMouse);
    open_notices(first)[0]->reject();
    open_notices(second)[0]->reject();
}

TEST(LegalNoticeTest, TheTextsKeepTheirTitlesHeadingsAndLineEndings) {
    struct Case {
        const QString *text;
        const char *title;
        QStringList headings;
    };
    // The headings stand in the order of the sections. An empty string marks a section that has no
    // heading of its own.
    const QList<Case> cases{
        {&LegalNotice::TERMS,
         "Kovrat Kullanıcı Sözleşmesi · Test sürümü taslağı",
         {"Hizmet ve iletişim", "Hesap ve kullanıcı adı", "Oyun, sohbet ve adil rekabet", "Market", "Güncellemeler",
          "Test sürümü ve hesabı kapatma"}},
        {&LegalNotice::PRIVACY,
         "Kovrat Kişisel Verilerin İşlenmesine İlişkin Aydınlatma Metni · Test sürümü taslağı",
         {"Veri sorumlusu ve iletişim", "Toplanan veriler ve işleme amaçları", "",
          "Verilerin toplanması ve hukuki sebepler", "Alıcılar ve aktarım", "Hakların"}},
    };
    for (const Case &c : cases) {
        // Finds a line feed that follows anything but a carriage return. One such line end would
        // also break the splitting below, which relies on CR LF.
        EXPECT_FALSE(c.text->contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
        // A blank line separates the sections and the title is the first of them, hence one more
        // section than headings: the terms have 6 headings and 7 sections.
        const QStringList sections = c.text->split(QStringLiteral("\r\n\r\n"));
        ASSERT_EQ(sections.size(), c.headings.size() + 1) << c.title;
        EXPECT_EQ(sections[0], QString::fromUtf8(c.title));
        for (int i = 0; i < c.headings.size(); ++i) {
            const QStringList lines = sections[i + 1].split(QStringLiteral("\r\n"));
            if (c.headings[i].isEmpty()) {
                EXPECT_EQ(lines.size(), 1);  // the notice's block without a heading: one paragraph
            } else {
                EXPECT_EQ(lines[0], c.headings[i]);
                // A heading must have at least one line of text under it.
                EXPECT_GE(lines.size(), 2) << lines[0].toStdString();
            }
        }
    }
}

// The contact address is the build's setting, given in each text's first section, where its heading says so.
TEST(LegalNoticeTest, TheContactSectionsGiveTheConfiguredAddress) {
    const QString address = QString::fromUtf8(build_settings::CONTACT_ADDRESS);
    // Every string contains the empty string, so with an empty address the checks below would pass
    // without proving anything.
    ASSERT_FALSE(address.isEmpty());
    for (const QString *text : {&LegalNotice::TERMS, &LegalNotice::PRIVACY}) {
        // Section 0 is the title, so value(1) is the first section with a heading. If the split
        // found no such section, value gives an empty string and the check fails.
        EXPECT_TRUE(text->split(QStringLiteral("\r\n\r\n")).value(1).contains(address));
        EXPECT_FALSE(text->contains(QLatin1Char('{')));
    }
}

}  // namespace
}  // namespace kovrat
