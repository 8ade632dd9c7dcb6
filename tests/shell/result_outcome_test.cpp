#include "controller_fixture.h"

#include <QLabel>

namespace kovrat {
namespace {

using testing::ControllerTest;

// A controller whose headless match parts stay readable, for the sound cues they note.
class CueController : public MainController {
public:
    using MainController::MainController;
    std::unique_ptr<MatchParts> create_match_parts() override {
        auto made = std::make_unique<HeadlessMatchParts>();
        headless = made.get();
        return made;
    }
    HeadlessMatchParts *headless = nullptr;
};

// The result page's heading and sound follow the outcome of the finished match, a loss included.
TEST_F(ControllerTest, TheResultHeadingAndSoundFollowTheOutcome) {
    auto *cues = new CueController(market, loop.get());
    controller.reset(cues);
    controller->set_quit_handler([] {});
    start();
    struct Case {
        qint64 red;
        qint64 blue;
        const char *heading;
        const char *cue;
    };
    const Case cases[] = {{3, 1, "GALİBİYET", "victory"}, {1, 2, "MAĞLUBİYET", "defeat"}, {2, 2, "BERABERLİK", "draw"}};
    for (const Case &row : cases) {
        SCOPED_TRACE(row.heading);
        controller->start_training();
        settle();
        controller->simulation_for_test()->score = {row.red, row.blue};
        controller->simulation_for_test()->finished = true;
        controller->stop_game();
        cues->headless->cues.clear();
        controller->result_page();
        settle();
        ASSERT_EQ(controller->screen(), Screen::MATCH_RESULT);
        auto *heading = controller->findChild<QLabel *>(QStringLiteral("ResultHeading"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text(), QString::fromUtf8(row.heading));
        EXPECT_EQ(cues->headless->cues, QStringList{QString::fromLatin1(row.cue)});
    }
}

// Texts about reaching the game server never reach the status line, whichever case they start with.
TEST_F(ControllerTest, ServerConnectionTextsAreKeptOffTheStatusLine) {
    start();
    controller->message(QStringLiteral("Hazır."));
    for (const char *text : {"Sunucuya bağlanılamadı.", "Oyun sunucuya bağlanamadı.", "EOS hatası"}) {
        controller->message(QString::fromUtf8(text));
        EXPECT_EQ(controller->pages().status()->text(), QStringLiteral("Hazır.")) << text;
    }
}

}  // namespace
}  // namespace kovrat
