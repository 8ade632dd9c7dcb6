// The shop's item cards, shelves and mission views, judged through what they show: pictures and tints, the
// accent of each family, the shelf's selection and detail column, and the mission card's numbers and track.
#include "kit/ui/boutique_style.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/widget_look.h"
#include "core/catalog/remote_market.h"
#include "market/chest_reward_screen.h"
#include "market/inventory_card.h"
#include "market/inventory_shelf.h"
#include "market/item_artwork.h"
#include "market/mission_progress_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kovrat {
namespace {

QImage art(const char *path) { return PackagedImage::load(QString::fromLatin1(path)); }

TEST(InventoryCardTest, PicturesFollowTheKindsFamily) {
    const QImage chest = art("assets/ui/inventory/chest.webp");
    const QImage victory = art("assets/ui/inventory/victory.webp");
    ASSERT_FALSE(chest.isNull()) << "the generated pictures are packaged";
    ASSERT_FALSE(victory.isNull());
    // Without this check one shared picture would satisfy both the chest and the victory rows
    // below.
    EXPECT_NE(chest, victory);
    struct Case {
        const char *kind;
        QImage picture;
    };
    // Variants share their family's picture unless they have their own: victory_pro uses the
    // victory picture, while chest_daily does not use the chest one. The coins row expects no
    // picture at all.
    const Case cases[] = {
        {"victory_pro", victory},
        {"victory", victory},
        {"chest_field", chest},
        {"chest_fx", chest},
        {"chest", chest},
        {"chest_daily", art("assets/ui/missions/daily-chest.webp")},
        {"hearts", PackagedImage::load(QStringLiteral("assets/ui/boutique/disk-heart.svg"), QSize(256, 256))},
        {"hearts_starter", art("assets/ui/inventory/hearts_starter.webp")},
        {"rename_card", art("assets/ui/inventory/rename-card.png")},
        {"ranked_pro", art("assets/ui/inventory/ranked.webp")},
        {"coins", QImage()},
    };
    for (const Case &item : cases) {
        EXPECT_EQ(InventoryCard::item_texture(item.kind), item.picture) << item.kind;
        // Two null images compare equal, so a file missing on both sides would pass the comparison
        // above. This check catches it for the kinds that must have a picture.
        if (QString(item.kind) != u"coins") {
            EXPECT_FALSE(item.picture.isNull()) << item.kind;
        }
    }
    // chest_field and chest_fx use the same picture as chest, so the tint is what tells them
    // apart. White multiplies by 255 / 255 and leaves a picture unchanged.
    EXPECT_EQ(InventoryCard::art_tint("chest_field"), QColor(0xa1, 0xff, 0xc4));
    EXPECT_EQ(InventoryCard::art_tint("chest_fx"), QColor(0xeb, 0xa4, 0xff));
    EXPECT_EQ(InventoryCard::art_tint("chest"), QColor(Qt::white));
    EXPECT_EQ(InventoryCard::art_tint("victory_pro"), QColor(Qt::white));
}

TEST(InventoryCardTest, AccentsByFamilyAndTheShopsCyanForOthers) {
    EXPECT_EQ(InventoryCard::accent("ranked_pro"), QColor(0xc5, 0xa1, 0xf8));
    EXPECT_EQ(InventoryCard::accent("hearts_starter"), QColor(0xe7, 0xa8, 0xbc));
    EXPECT_EQ(InventoryCard::accent("chest_daily"), QColor(0x8e, 0xe1, 0xff));
    EXPECT_EQ(InventoryCard::accent("rename_card"), BoutiqueStyle::CYAN);
    EXPECT_EQ(InventoryCard::accent("coins"), BoutiqueStyle::CYAN);
}

TEST(InventoryCardTest, ConfiguredCardDrawsTheTintedPictureTitleAndAccentSubtitle) {
    QWidget holder;
    auto *column = new QVBoxLayout(&holder);
    auto *card = new InventoryCard;
    column->addWidget(card);
    card->configure("chest_field", "Saha Sandığı", "Disk, top ve saha", true);
    EXPECT_EQ(card->artwork->objectName(), "ItemArtwork");
    EXPECT_EQ(card->artwork->minimumHeight(), 268);
    EXPECT_TRUE(card->artwork->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The field chest is the plain chest picture in green: its red channel drops, alpha stays.
    const QImage plain = art("assets/ui/inventory/chest.webp").convertToFormat(QImage::Format_ARGB32);
    const QImage drawn = card->artwork->picture();
    ASSERT_EQ(drawn.size(), plain.size());
    const QPoint middle(plain.width() / 2, plain.height() * 3 / 4);
    EXPECT_EQ(qAlpha(drawn.pixel(middle)), qAlpha(plain.pixel(middle)));
    // Each channel is multiplied by the tint's and divided by 255 in whole numbers: with the
    // tint's red at 0xa1 (161), a plain red of 200 becomes 200 * 161 / 255 = 126. The tint's green
    // is 0xff, so green must come out unchanged.
    EXPECT_EQ(qRed(drawn.pixel(middle)), qRed(plain.pixel(middle)) * 0xa1 / 255);
    EXPECT_EQ(qGreen(drawn.pixel(middle)), qGreen(plain.pixel(middle)));
    EXPECT_EQ(card->title_label->text(), "Saha Sandığı");
    EXPECT_EQ(WidgetLook::text_size(card->title_label), 26);
    EXPECT_EQ(WidgetLook::text_color(card->subtitle_label), QColor(0x91, 0xdf, 0xa2));
    EXPECT_EQ(card->actions->count(), 0) << "the page adds its own actions";

    auto *empty = new InventoryCard;
    column->addWidget(empty);
    empty->configure("coins", "Disk", "");
    EXPECT_TRUE(empty->artwork->picture().isNull());
    EXPECT_EQ(empty->artwork->minimumHeight(), 220) << "an empty artwork area of full height";
}

TEST(InventoryCardTest, TheChestRevealShowsACardPrizeByItsInventoryPicture) {
    RemoteMarket market;
    // Each pass gets its own root, which owns the reward screen and deletes it before the next
    // prize is tried.
    for (const auto &[kind, item] : {std::pair{"bonus", "victory_pro"}, std::pair{"card", "rename_card"}}) {
        QWidget root;
        root.resize(900, 600);
        auto *reward = new ChestRewardScreen(market, &root);
        reward->reveal(kind, item, "Ödül", [] {});
        root.show();
        // Lets the pending show and layout events run, so the token has its real size when it is
        // measured and grabbed.
        QCoreApplication::processEvents();
        auto *token = reward->findChild<QWidget *>("RewardToken");
        ASSERT_TRUE(token) << kind;
        // In a token of almost no width the middle and the corner pixel would nearly coincide, and
        // the comparison below would prove nothing.
        ASSERT_GT(token->width(), 20);
        // The token paints the picture in its middle; the corner stays the stage's ground.
        const QImage shot = token->grab().toImage();
        const bool painted = shot.pixel(shot.width() / 2, shot.height() / 2) != shot.pixel(1, 1);
        EXPECT_TRUE(painted) << kind << " " << item;
    }
}

// A shelf whose slots build a labelled card and count how often each was built.
struct ShelfFixture {
    QWidget window;
    InventoryShelf *shelf = nullptr;
    // Builder runs by kind. A kind that was not built has no entry, and value() then returns 0.
    QHash<QString, int> built;

    ShelfFixture() {
        auto *column = new QVBoxLayout(&window);
        shelf = new InventoryShelf;
        column->addWidget(shelf);
    }
    // Adds a slot whose builder counts its run and then fills the detail column. The shelf keeps
    // the builder and runs it again at a later selection, so it holds kind by value; it also holds
    // this, so the fixture must not be copied or moved while the shelf lives.
    QPushButton *add(const QString &kind, const QString &count = QString()) {
        return shelf->add_slot(kind, kind.toUpper(), count, [this, kind](QWidget *detail) {
            ++built[kind];
            auto *card = new InventoryCard;
            detail->layout()->addWidget(card);
            card->configure(kind, kind.toUpper(), QString());
        });
    }
    // Titles of the cards whose parent is the detail column itself. A replaced card that waits for
    // deletion has already been taken out, so it is not listed.
    QStringList shown() const {
        QStringList titles;
        for (auto *card : shelf->detail->findChildren<InventoryCard *>(QString(), Qt::FindDirectChildrenOnly)) {
            titles << card->title_label->text();
        }
        return titles;
    }
};

TEST(InventoryShelfTest, TheFirstSlotShowsAtOnceAndLaterOnesLeaveTheSelection) {
    ShelfFixture fixture;
    QPushButton *first = fixture.add("disk", "3");
    EXPECT_EQ(first->objectName(), "ItemSlot0");
    EXPECT_EQ(first->toolTip(), "DISK");
    EXPECT_GE(first->minimumWidth(), 120);
    EXPECT_GE(first->minimumHeight(), 108);
    EXPECT_TRUE(first->isChecked());
    EXPECT_EQ(fixture.shown(), QStringList{"DISK"});
    EXPECT_EQ(first->findChild<QLabel *>("SlotCount")->text(), "3");

    QPushButton *second = fixture.add("victory");
    EXPECT_EQ(second->objectName(), "ItemSlot1");
    EXPECT_TRUE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
    EXPECT_EQ(fixture.shown(), QStringList{"DISK"});
    // A slot's card is built when the slot is selected, not when it is added; only the first slot
    // is selected on adding.
    EXPECT_EQ(fixture.built.value("victory"), 0);
    QPushButton *third = fixture.add("ranked");
    QPushButton *fourth = fixture.add("chest");
    // The fourth slot has index 3, so with three columns it lands in row 3 / 3 = 1 and column 3 %
    // 3 = 0.
    EXPECT_EQ(fixture.shelf->slot_grid->itemAtPosition(1, 0)->widget(), fourth) << "three columns";
    Q_UNUSED(third);
}

TEST(InventoryShelfTest, PressingAnotherSlotReplacesTheDetailBeforeBuildingTheNewCard) {
    ShelfFixture fixture;
    QPushButton *first = fixture.add("disk");
    QPushButton *second = fixture.shelf->add_slot("victory", "VICTORY", "", [&](QWidget *detail) {
        // By the time the new card is built, the old one has left the column.
        EXPECT_TRUE(detail->findChildren<InventoryCard *>().isEmpty());
        auto *card = new InventoryCard;
        detail->layout()->addWidget(card);
        card->configure("victory", "VICTORY", QString());
    });
    // A QPointer turns null when its object is destroyed, so it can tell a card that was only
    // taken out from one that was deleted.
    QPointer<InventoryCard> old = fixture.shelf->detail->findChild<InventoryCard *>();
    ASSERT_TRUE(old);
    second->click();
    EXPECT_TRUE(second->isChecked());
    EXPECT_FALSE(first->isChecked()) << "one slot pressed at a time";
    EXPECT_EQ(fixture.shown(), QStringList{"VICTORY"});
    // The old card's deletion is a posted event, and the test runs no event loop that would
    // deliver it, so it is delivered by hand here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old) << "the old card is freed";
    first->click();
    EXPECT_EQ(fixture.shown(), QStringList{"DISK"});
    // Once on adding and once on coming back: the shelf builds the card anew and does not reuse
    // the old one.
    EXPECT_EQ(fixture.built.value("disk"), 2);
}

QVariantMap mission(const char *kind, const char *metric, QVariant progress, QVariant target) {
    return {{"kind", kind}, {"metric", metric}, {"progress", progress}, {"target", target}};
}

TEST(MissionProgressViewTest, PercentIsTheRepliesOrTheMeanOfTheMissions) {
    struct Case {
        const char *name;
        QVariantList missions;
        QVariantMap progress;
        qint64 percent;
    };
    // Worked through: 1/2 and 0/1 average to 0.25, which is 25; 2 with target 0 counts as 2/1, so
    // 200; 6/3 and 1/1 average to 1.5, so 150. In the second row the mission alone would give 20,
    // but the reply says 60.
    const Case cases[] = {
        {"nothing", {}, {}, 0},
        {"the reply's percent wins", {mission("daily", "goals", 1, 5)}, {{"percent", 60}}, 60},
        {"a fractional percent keeps its whole part", {}, {{"percent", 42.9}}, 42},
        {"mean of ratios", {mission("daily", "goals", 1, 2), mission("daily", "wins", 0, 1)}, {}, 25},
        {"target 0 divides by 1", {mission("daily", "goals", 2, 0)}, {}, 200},
        {"past its target is not capped", {mission("daily", "goals", 6, 3), mission("daily", "wins", 1, 1)}, {}, 150},
    };
    for (const Case &item : cases) {
        EXPECT_EQ(MissionProgressView::percent_of(item.missions, item.progress), item.percent) << item.name;
    }
}

TEST(MissionProgressViewTest, CardShowsHeaderTrackRowsAndReset) {
    QWidget window;
    window.resize(600, 500);
    auto *column = new QVBoxLayout(&window);
    auto *view = new MissionProgressView;
    column->addWidget(view);
    // The rewards are a number, a string and a record, which the chips turn into text differently.
    // The percents are not sorted, and the chips below are expected in this given order.
    const QVariantList milestones{QVariantMap{{"percent", 50}, {"earned", true}, {"reward", 150}},
                                  QVariantMap{{"percent", 100}, {"earned", false}, {"reward", "chest"}},
                                  QVariantMap{{"percent", 75}, {"earned", false}, {"reward", QVariantMap{{"id", 1}}}}};
    // The metric odd falls back to the general wording, Katkı yap. With no percent in the progress
    // record, the card works it out from the two missions.
    view->configure("weekly", {mission("weekly", "goals", 3, 3), mission("weekly", "odd", 1, 4)},
                    {{"milestones", milestones}});
    window.show();
    // Markers are placed along the track's width, so the window has to be laid out before their
    // geometry is read.
    QCoreApplication::processEvents();

    EXPECT_EQ(view->findChild<QLabel *>("MissionGroupTitle")->text(), u"Haftalık görevler");
    EXPECT_EQ(WidgetLook::text_color(view->findChild<QLabel *>("MissionGroupTitle")), BoutiqueStyle::GOLD);
    // 3/3 and 1/4 average to 0.625, and the fraction of the percent is dropped: 62, not 63.
    EXPECT_EQ(view->percent_label->text(), "%62");
    EXPECT_EQ(view->bar->objectName(), "MissionGroupProgress");
    EXPECT_EQ(view->bar->value(), 62);
    EXPECT_FALSE(view->bar->isTextVisible());

    const QList<QLabel *> chips = view->findChildren<QLabel *>("MilestoneChip");
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(chips[0]->text(), u"%50\n✓ +150");
    EXPECT_EQ(chips[0]->toolTip(), u"Ödül eklendi");
    EXPECT_EQ(WidgetLook::text_color(chips[0]), BoutiqueStyle::GOLD) << "earned takes the accent";
    EXPECT_EQ(chips[1]->text(), u"%100\nSandık");
    EXPECT_EQ(chips[1]->toolTip(), u"İlerleme ödülü");
    EXPECT_EQ(WidgetLook::text_color(chips[1]), BoutiqueStyle::MUTED);
    EXPECT_EQ(chips[2]->text(), u"%75\nSandık") << "a record as reward means a chest";
    // Markers stand at their fraction of the track.
    const QList<QWidget *> markers = view->findChildren<QWidget *>("MilestoneMarker");
    ASSERT_EQ(markers.size(), 3);
    const int width = view->findChild<QWidget *>("MissionTrack")->width();
    EXPECT_NEAR(markers[0]->geometry().center().x(), width / 2, 2);

    const QList<QLabel *> tasks = view->findChildren<QLabel *>("MissionTask");
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0]->text(), "Gol at");
    EXPECT_EQ(tasks[1]->text(), u"Katkı yap");
    const QList<QLabel *> tallies = view->findChildren<QLabel *>("MissionTally");
    EXPECT_EQ(tallies[0]->text(), "3/3");
    EXPECT_EQ(WidgetLook::text_color(tallies[0]), BoutiqueStyle::CYAN) << "done";
    EXPECT_EQ(tallies[1]->text(), "1/4");
    EXPECT_EQ(WidgetLook::text_color(tallies[1]), BoutiqueStyle::TEXT);
    EXPECT_EQ(view->findChild<QLabel *>("MissionReset")->text(), u"Pazartesi 00.00 TSİ");
}

TEST(MissionProgressViewTest, DailyAndOverfullGroups) {
    MissionProgressView view;
    view.configure("daily", {mission("daily", "contributions", 4, 2), mission("daily", "wins", 0, 0)}, {});
    EXPECT_EQ(view.findChild<QLabel *>("MissionGroupTitle")->text(), u"Günlük görevler");
    // 4/2 counts as 2 and 0/0 as 0/1 = 0, so the mean is 1.0. The surplus of one mission makes up
    // for the other.
    EXPECT_EQ(view.percent_label->text(), "%100");
    EXPECT_EQ(view.bar->value(), 100);
    EXPECT_EQ(view.findChildren<QLabel *>("MissionTask").value(0)->text(), "Gol veya asist yap");
    // The tally shows the target as received, 0, although the ratio divides by 1. Progress 0
    // reaches target 0, so the row takes the done colour.
    EXPECT_EQ(view.findChildren<QLabel *>("MissionTally").value(1)->text(), "0/0");
    EXPECT_EQ(WidgetLook::text_color(view.findChildren<QLabel *>("MissionTally").value(1)), BoutiqueStyle::CYAN);
    EXPECT_EQ(view.findChild<QLabel *>("MissionReset")->text(), u"Her gün 00.00 TSİ");
    EXPECT_TRUE(view.findChildren<QLabel *>("MilestoneChip").isEmpty());

    MissionProgressView over;
    over.configure("daily", {mission("daily", "goals", 9, 3)}, {});
    // 9/3 gives 300 for the label, while the bar stops at 100. QProgressBar ignores a value
    // outside its range, so passing 300 on as it is would leave a bar with the default range
    // unfilled.
    EXPECT_EQ(over.percent_label->text(), "%300") << "the computed number";
    EXPECT_EQ(over.bar->value(), 100) << "the bar is full";
}

}  // namespace
}  // namespace kovrat
