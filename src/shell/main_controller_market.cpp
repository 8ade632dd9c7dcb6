// The market page: the market screen as the controller's page, its requests answered through the wallet
// client, looks saved to the settings file, and every purchase confirmed in a review dialog first.
#include "core/base/log.h"
#include "core/catalog/remote_market.h"
#include "core/records/match_rewards.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/product_art.h"
#include "market/market_screen.h"
#include "market/visual_review_dialog.h"
#include "services/coin_wallet.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/match_parts.h"
#include "shell/quick_match_road.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kovrat {

namespace {

QVariantMap style_map(const QList<std::pair<QString, QString>> &styles) {
    QVariantMap map;
    for (const auto &[kind, value] : styles) map.insert(kind, value);
    return map;
}

}  // namespace

CoinWallet *MainController::wallet_client() {
    if (!wallet) {
        wallet = new CoinWallet(market, this);
        connect(wallet, &CoinWallet::changed, this, [this] {
            if (market_screen && router.screen() == Screen::MARKET) market_screen->set_wallet(wallet->state, wallet->busy);
            update_result_coins();
        });
        connect(wallet, &CoinWallet::redeemed, this, [this] {
            // The amount is what the balance grew by, not a figure of our own.
            const qint64 added = wallet->state.value(QStringLiteral("coins")).toLongLong() - wallet_coins_before_code;
            const QString text = QStringLiteral("%1 Saflaştırılmış Disk hesabına eklendi.").arg(std::max<qint64>(0, added));
            message(text);
            if (market_screen && router.screen() == Screen::MARKET) market_screen->promo_feedback(text, true);
        });
        connect(wallet, &CoinWallet::failed, this, [this](const QString &text) {
            message(text);
            if (!market_screen || router.screen() != Screen::MARKET) return;
            market_screen->set_wallet(wallet->state, false);
            market_screen->show_feedback(text);
            market_screen->promo_feedback(text);
            if (text.startsWith(u"Fiyat veya kampanya") || text.startsWith(u"Bu ürün satıştan")) {
                QTimer::singleShot(0, this, [this] { refresh_wallet(); });
            }
        });
        connect(wallet, &CoinWallet::purchased, this, [this](const QString &) {
            if (market_screen && router.screen() == Screen::MARKET) {
                market_screen->show_feedback(QStringLiteral("Ürün koleksiyonuna eklendi."), true);
            }
        });
    }
    return wallet;
}

QString MainController::current_account() {
    return current_profile().value(QStringLiteral("account_id")).toString();
}

void MainController::refresh_wallet() {
    if (market_purchase_dialog && market_purchase_dialog->isVisible()) return;
    const QString account = current_account();
    if (account.isEmpty() || !road) return;
    CoinWallet *client = wallet_client();
    if (client->send(server_url, road->account_identity(), account) && market_screen && router.screen() == Screen::MARKET) {
        market_screen->set_wallet(client->state, true);
    }
}

void MainController::market_page(bool collection_only) {
    CoinWallet *client = wallet_client();
    EOSIdentity *identity = road ? road->account_identity() : nullptr;
    const QString actor = identity ? identity->actor_id : QString();
    if (client->actor != actor || client->origin != server_url || client->account != current_account()) client->clear();
    auto *page = new MarketScreen(market);
    page->stage_factory = market_stage_factory;
    router.show(Screen::MARKET, page, page->note, [this] { menu(); });
    market_screen = page;
    page->configure(prefs.disk_skin, prefs.ball_skin, style_map(prefs.cosmetic_styles), journal.entries, true);
    if (collection_only) page->set_collection(true);
    page->set_wallet(client->state, client->busy);
    connect(page, &MarketScreen::purchase_requested, this, [this](const QString &item) { confirm_purchase(item); });
    connect(page, &MarketScreen::heart_purchase_requested, this,
            [this](const QString &item) { confirm_purchase(item, true); });
    connect(page, &MarketScreen::code_requested, this, [this](const QString &code) {
        const QString account = current_account();
        if (account.isEmpty() || !road) {
            message(QStringLiteral("Kodu kullanmak için önce profilini aç."));
            return;
        }
        wallet_coins_before_code = wallet->state.value(QStringLiteral("coins")).toLongLong();
        if (wallet->send(server_url, road->account_identity(), account, QString(), QVariantMap(), code) &&
            market_screen) {
            market_screen->set_wallet(wallet->state, true);
        }
    });
    connect(page, &MarketScreen::connect_requested, this, [this] { online_from_menu(QStringLiteral("market")); });
    connect(page, &MarketScreen::refresh_requested, this, &MainController::refresh_wallet);
    connect(page, &MarketScreen::style_requested, this, &MainController::equip_style);
    connect(page, &MarketScreen::equip_requested, this, &MainController::equip_look);
    connect(page, &MarketScreen::back_requested, this, &MainController::menu);
    // The shop tabs are pages of their own; until they open, the market says so.
    for (auto signal : {&MarketScreen::chest_requested, &MarketScreen::bonuses_requested, &MarketScreen::hearts_requested}) {
        connect(page, signal, this, [this] { message(QString::fromUtf8(ONLINE_MISSING)); });
    }
    refresh_wallet();
}

void MainController::equip_style(const QString &kind, const QString &value) {
    if (!catalog.style_ids(kind).contains(value)) return;
    if (kind == u"badge" ? !MatchRewards::unlocked(value, journal.entries) : !wallet_client()->owns(kind, value)) return;
    const bool saved = settings_file.update([&](ConfigDocument &cfg) {
        cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("cosmetic_") + kind, value);
    });
    if (!saved) {
        message(QStringLiteral("Görünüm kaydedilemedi."));
        return;
    }
    bool found = false;
    for (auto &[stored_kind, stored] : prefs.cosmetic_styles) {
        if (stored_kind == kind) {
            stored = value;
            found = true;
        }
    }
    if (!found) prefs.cosmetic_styles.append({kind, value});
    if (road && CosmeticCatalog::FLAIR_KINDS.contains(kind) && !road->lobby.view.isEmpty()) {
        road->lobby.action(QStringLiteral("cosmetics"),
                           {{QStringLiteral("styles"), catalog.flair(style_map(prefs.cosmetic_styles))}});
    }
    if (market_screen && router.screen() == Screen::MARKET) market_screen->style_equipped(kind, value);
}

void MainController::equip_look(const QString &disk, const QString &ball) {
    CoinWallet *client = wallet_client();
    if (!catalog.valid_disk(disk) || !catalog.style_ids(QStringLiteral("ball")).contains(ball) ||
        !client->owns(QStringLiteral("disk"), disk) || !client->owns(QStringLiteral("ball"), ball)) {
        return;
    }
    const bool saved = settings_file.update([&](ConfigDocument &cfg) {
        cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("disk_skin"), disk);
        cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("ball_skin"), ball);
    });
    if (!saved) {
        message(QStringLiteral("Görünüm kaydedilemedi."));
        return;
    }
    prefs.disk_skin = disk;
    prefs.ball_skin = ball;
    if (road) {
        road->lobby.disk_skin = disk;
        if (!road->lobby.view.isEmpty()) road->lobby.action(QStringLiteral("skin"), {{QStringLiteral("disk_skin"), disk}});
    }
    if (market_screen && router.screen() == Screen::MARKET) market_screen->equipped(disk, ball);
    if (parts) parts->play_cue(QStringLiteral("click"));
}

void MainController::confirm_purchase(const QString &item, bool premium) {
    CoinWallet *client = wallet_client();
    if (router.screen() != Screen::MARKET || !market_screen || client->busy || market_purchase_dialog) return;
    const QVariantMap prices = client->state.value(QStringLiteral("catalog")).toMap();
    if (!prices.contains(item)) return;
    const QString kind = item.section(u':', 0, 0);
    const QString id = item.section(u':', 1);
    const qint64 coins = prices.value(item).toLongLong();
    const qint64 hearts = client->state.value(QStringLiteral("heart_prices")).toMap().value(item, 0).toLongLong();
    if (kind == u"tifo") {
        const QString base = market.choreography_base(id);
        if (!base.isEmpty() && !client->owns(kind, id) && !client->owns(QStringLiteral("tifo"), base)) {
            message(QStringLiteral("Önce renk paketine ait koreografiyi satın al."));
            return;
        }
    }
    EOSIdentity *identity = road ? road->account_identity() : nullptr;
    const QString actor = identity ? identity->actor_id : QString();
    const QString origin = server_url;
    const QString account = current_account();
    if (account.isEmpty()) {
        market_screen->show_feedback(QStringLiteral("Alışveriş için profilini aç."));
        return;
    }
    auto *review = new VisualReviewDialog(market_screen);
    review->setObjectName(QStringLiteral("PurchaseConfirmation"));
    review->configure(QStringLiteral("SATIN AL"), QStringLiteral("SATIN AL"));
    market_purchase_dialog = review;
    const qint64 revision = market.revision();
    const bool signed_state = client->state.value(QStringLiteral("schema")).toInt() == 2;

    auto *art = new ProductArt(market);
    art->is_ball = kind == u"ball";
    art->disk_skin = kind == u"disk" ? id : prefs.disk_skin;
    art->ball_skin = kind == u"ball" ? id : prefs.ball_skin;
    art->style_category = kind == u"disk" || kind == u"ball" ? QString() : kind;
    art->style_id = id;
    art->render_art = market_screen->thumbnails.picture(market_screen->thumbnail_key(id));
    review->show_product(art, market_screen->title_label->text());
    review->choose_payment({{QStringLiteral("coins"), coins}, {QStringLiteral("hearts"), hearts}}, client->state,
                           premium ? QStringLiteral("hearts") : QStringLiteral("coins"), 1);
    if (market.catalog && market.catalog->pricing && market.catalog->pricing->contains(item)) {
        const QString campaign = RemoteMarket::campaign_text(market.catalog->pricing->value(item), coins, hearts);
        if (!campaign.isEmpty()) {
            auto *line = new QLabel(campaign);
            line->setTextFormat(Qt::PlainText);
            line->setObjectName(QStringLiteral("ReviewCampaign"));
            line->setStyleSheet(QStringLiteral("color:#d7bc83;"));
            review->body->addWidget(line);
        }
    }
    connect(review, &VisualReviewDialog::confirmed, this,
            [this, review, item, actor, origin, account, revision, signed_state, coins, hearts] {
                // The step goes out only for the identity, server, account and page the review was opened for.
                EOSIdentity *now = road ? road->account_identity() : nullptr;
                const QString currency = review->payment_currency;
                if (current_account() != account || router.screen() != Screen::MARKET || !market_screen || !now ||
                    now->actor_id != actor || server_url != origin || currency.isEmpty()) {
                    return;
                }
                QVariantMap quote;
                if (signed_state) {
                    quote.insert(QStringLiteral("revision"), revision);
                    quote.insert(QStringLiteral("price"), currency == u"hearts" ? hearts : coins);
                }
                if (currency == u"hearts") quote.insert(QStringLiteral("currency"), QStringLiteral("hearts"));
                if (wallet->send(server_url, now, account, item, quote)) {
                    market_screen->set_wallet(wallet->state, true);
                } else {
                    market_screen->show_feedback(QStringLiteral("Satın alma başlatılamadı. Yeniden dene."));
                }
            });
    review->show_review();
}

}  // namespace kovrat
