// The market page: the market screen as the controller's page, its requests answered through the wallet
// client, looks saved to the settings file, and every purchase confirmed in a review dialog first.
//
// Sections:
//   1. the market page: the wallet client, the page, equipped styles and looks, the purchase review
//   2. the shop's activity page: its tabs, its "/shop" requests and the confirmation of shop operations
#include "core/base/log.h"
#include "core/catalog/remote_market.h"
#include "core/records/match_rewards.h"
#include "kit/ui/currency_ui.h"
#include "kit/ui/packaged_image.h"
#include "kit/ui/product_art.h"
#include "market/chest_reward_screen.h"
#include "market/market_screen.h"
#include "pages/queue_lobby.h"
#include "pages/shop_activity_page.h"
#include "pages/shop_activity_reply.h"
#include "platform/http_request.h"
#include "services/account_request.h"
#include "kit/ui/app_style.h"
#include "online/identity/eos_identity.h"
#include "market/market_preview_dialog.h"
#include "market/visual_review_dialog.h"
#include "services/coin_wallet.h"
#include "services/server_profile.h"
#include "shell/main_controller.h"
#include "shell/match_parts.h"
#include "shell/quick_match_road.h"

#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QUrl>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kovrat {

namespace {

// Turns the stored list of kind and value pairs into a map. When a kind occurs twice, the later
// pair replaces the earlier one, so order in the list matters only for duplicates.
QVariantMap style_map(const QList<std::pair<QString, QString>> &styles) {
    QVariantMap map;
    for (const auto &[kind, value] : styles) map.insert(kind, value);
    return map;
}

// The product under a purchase review: the item itself, worn with the player's disc or ball where it is a look
// for the other one, over the market's rendered thumbnail when there is one.
ProductArt *purchase_art(const RemoteMarket &market, const ShellPreferences &prefs, const MarketScreen &screen,
                         const QString &kind, const QString &id) {
    auto *art = new ProductArt(market);
    art->is_ball = kind == u"ball";
    // Disc and ball are filled in as a pair: for kind "ball" the ball takes the offered id while
    // the disc stays the player's own. For a kind such as "tifo" both come from the preferences,
    // and the item reaches the art through style_category and style_id instead.
    art->disk_skin = kind == u"disk" ? id : prefs.disk_skin;
    art->ball_skin = kind == u"ball" ? id : prefs.ball_skin;
    art->style_category = kind == u"disk" || kind == u"ball" ? QString() : kind;
    art->style_id = id;
    art->render_art = screen.thumbnails.picture(screen.thumbnail_key(id));
    return art;
}

// The campaign of the item's price, when the market runs one, under the review.
void add_campaign_line(VisualReviewDialog *review, const RemoteMarket &market, const QString &item, qint64 coins,
                       qint64 hearts) {
    // The catalogue and its pricing can both be absent, so each is tested before it is
    // dereferenced. An item without a pricing entry, or with an empty campaign text, adds no label
    // at all.
    if (!market.catalog || !market.catalog->pricing || !market.catalog->pricing->contains(item)) return;
    const QString campaign = RemoteMarket::campaign_text(market.catalog->pricing->value(item), coins, hearts);
    if (campaign.isEmpty()) return;
    auto *line = new QLabel(campaign);
    line->setTextFormat(Qt::PlainText);
    line->setObjectName(QStringLiteral("ReviewCampaign"));
    line->setStyleSheet(QStringLiteral("color:#d7bc83;"));
    review->body->addWidget(line);
}

}  // namespace

// Creates the wallet client on first use and returns the same one afterwards. The signal
// connections sit inside the creation branch, so repeated calls don't attach the handlers again.
// Code that uses the wallet member directly depends on this having run before. The handlers that
// touch the market page test both the pointer and the current screen, because a reply can arrive
// after the player has moved on.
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
            // The difference is taken from the balance that the code_requested handler in
            // market_page stored just before sending. With 120 coins stored and 170 in the new
            // state the message says 50. If the balance has not grown, for example 120 down to
            // 100, the clamp shows 0 rather than a negative amount.
            const QString text = QStringLiteral("%1 Saflaştırılmış Disk hesabına eklendi.").arg(std::max<qint64>(0, added));
            message(text);
            if (market_screen && router.screen() == Screen::MARKET) market_screen->promo_feedback(text, true);
        });
        connect(wallet, &CoinWallet::failed, this, [this](const QString &text) {
            message(text);
            if (!market_screen || router.screen() != Screen::MARKET) return;
            // Passes false for busy outright, so the page leaves its waiting state whatever the
            // client's own flag says at this moment.
            market_screen->set_wallet(wallet->state, false);
            market_screen->show_feedback(text);
            market_screen->promo_feedback(text);
            // The kind of failure is recognised by the opening words of its Turkish text: a
            // changed price or campaign, or a product taken off sale. Rewording those messages
            // where they are produced would silently stop this refresh.
            if (text.startsWith(u"Fiyat veya kampanya") || text.startsWith(u"Bu ürün satıştan")) {
                // The zero timer lets the failed signal finish before a new wallet request starts,
                // so the client is not asked to send again from inside its own failure handler.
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

// An empty string means there is no account id in the current profile. Callers use that as the
// test for "no profile open", so it must not be replaced by a placeholder.
QString MainController::current_account() {
    return current_profile().value(QStringLiteral("account_id")).toString();
}

// Asks the server for the current wallet state. Without an account or a road it does nothing. The
// guide chest claim comes ahead of the dialog check, so an open purchase review holds back the
// wallet request but not the claim.
void MainController::refresh_wallet() {
    const QString account = current_account();
    if (account.isEmpty() || !road) return;
    claim_guide_chest(account);
    // A visible review shows prices and balances taken from the wallet state when it opened, so
    // the state is not requested anew from here while the player is deciding.
    if (market_purchase_dialog && market_purchase_dialog->isVisible()) return;
    CoinWallet *client = wallet_client();
    // The page is marked busy only when the client accepted the request. A refused send leaves it
    // as it was, since no reply would come to end the waiting state.
    if (client->send(server_url, road->account_identity(), account) && market_screen && router.screen() == Screen::MARKET) {
        market_screen->set_wallet(client->state, true);
    }
}

void MainController::market_page(bool collection_only) {
    CoinWallet *client = wallet_client();
    EOSIdentity *identity = road ? road->account_identity() : nullptr;
    const QString actor = identity ? identity->actor_id : QString();
    // The cached balance and ownership belong to one combination of identity, server and account.
    // If any of the three differs, the state is cleared before the page is filled, otherwise the
    // new page would briefly show another account's wallet. Without a road the actor is an empty
    // string and is compared like any other value.
    if (client->actor != actor || client->origin != server_url || client->account != current_account()) client->clear();
    auto *page = new MarketScreen(market);
    if (market_stage_factory) page->stage_factory = market_stage_factory;
    // The back key first closes the large preview, as it closes the other pop-ups, and only then leaves.
    router.show(Screen::MARKET, page, page->note, [this] {
        if (market_screen && market_screen->inspection() && market_screen->inspection()->isVisible()) {
            QueueLobby::dismiss_popups(router.page());
            return;
        }
        menu();
    });
    market_screen = page;
    // The page gets its looks, styles and match journal first, then the optional collection view,
    // then the wallet state already held. It can therefore be drawn at once from cached data,
    // while the refresh at the end of this method brings newer figures.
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
        // Must be stored before the send, because the redeemed handler reports the gain as the new
        // balance minus this value. Storing it after a reply would make the gain zero.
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
    connect(page, &MarketScreen::chest_requested, this, [this] { shop_activity_page(QStringLiteral("chest")); });
    connect(page, &MarketScreen::hearts_requested, this, [this] { shop_activity_page(QStringLiteral("hearts")); });
    connect(page, &MarketScreen::bonuses_requested, this, [this] { shop_activity_page(QStringLiteral("boosts")); });
    // Runs last, once the page is registered in market_screen and its signals are connected, so
    // that the busy mark set by refresh_wallet lands on the new page.
    refresh_wallet();
}

// Equips one style in a fixed order: check the value and the right to use it, write the settings
// file, update the preferences in memory, then inform the lobby and the page. A rejected value
// returns without a message, while a failed save tells the player and leaves the preferences
// unchanged.
void MainController::equip_style(const QString &kind, const QString &value) {
    if (!catalog.style_ids(kind).contains(value)) return;
    // Badges follow a different rule from the other kinds: they are unlocked by the match journal,
    // whereas the rest must be owned according to the wallet.
    if (kind == u"badge" ? !MatchRewards::unlocked(value, journal.entries) : !wallet_client()->owns(kind, value)) return;
    const bool saved = settings_file.update([&](ConfigDocument &cfg) {
        cfg.set_value(QString::fromLatin1(SettingsFile::SETTINGS), QStringLiteral("cosmetic_") + kind, value);
    });
    if (!saved) {
        message(QStringLiteral("Görünüm kaydedilemedi."));
        return;
    }
    bool found = false;
    // Replaces the value in place so that a kind keeps a single entry. Only a kind that was not
    // stored before is appended below.
    for (auto &[stored_kind, stored] : prefs.cosmetic_styles) {
        if (stored_kind == kind) {
            stored = value;
            found = true;
        }
    }
    if (!found) prefs.cosmetic_styles.append({kind, value});
    // Sent only for flair kinds and while a lobby view exists. The message carries the flair built
    // from the whole style list, not just the changed kind, which is why the preferences have to
    // be updated first.
    if (road && CosmeticCatalog::FLAIR_KINDS.contains(kind) && !road->lobby.view.isEmpty()) {
        road->lobby.action(QStringLiteral("cosmetics"),
                           {{QStringLiteral("styles"), catalog.flair(style_map(prefs.cosmetic_styles))}});
    }
    if (market_screen && router.screen() == Screen::MARKET) market_screen->style_equipped(kind, value);
}

void MainController::equip_look(const QString &disk, const QString &ball) {
    CoinWallet *client = wallet_client();
    // Disc and ball are accepted or refused together: if either is unknown to the catalogue or not
    // owned, neither changes.
    if (!catalog.valid_disk(disk) || !catalog.style_ids(QStringLiteral("ball")).contains(ball) ||
        !client->owns(QStringLiteral("disk"), disk) || !client->owns(QStringLiteral("ball"), ball)) {
        return;
    }
    // Both keys are written within one update, so a single result covers the pair. The members in
    // memory change only after it succeeds, which keeps them in step with the file.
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
        // The lobby's disc is set even when there is no lobby view yet, while the action that
        // announces it needs one. The ball is not part of what is passed to the lobby here.
        road->lobby.disk_skin = disk;
        if (!road->lobby.view.isEmpty()) road->lobby.action(QStringLiteral("skin"), {{QStringLiteral("disk_skin"), disk}});
    }
    if (market_screen && router.screen() == Screen::MARKET) market_screen->equipped(disk, ball);
    if (parts) parts->play_cue(QStringLiteral("click"));
}

// Opens the review for one market item and sends the purchase when it is confirmed. The values the
// decision rests on (prices, revision, identity, server, account) are captured now and compared or
// quoted later, because the dialog doesn't block and they can change while it is open.
void MainController::confirm_purchase(const QString &item, bool premium) {
    CoinWallet *client = wallet_client();
    // The last two conditions keep purchases single: no review opens while the wallet is waiting
    // for a reply, or while an earlier review still exists.
    if (router.screen() != Screen::MARKET || !market_screen || client->busy || market_purchase_dialog) return;
    const QVariantMap prices = client->state.value(QStringLiteral("catalog")).toMap();
    if (!prices.contains(item)) return;
    // Items are written as kind and id joined by a colon. "ball:gold" gives "ball" and "gold". The
    // second call takes everything after the first colon, so "tifo:a:b" gives the id "a:b".
    const QString kind = item.section(u':', 0, 0);
    const QString id = item.section(u':', 1);
    const qint64 coins = prices.value(item).toLongLong();
    // An item without a heart price yields 0 here, and that 0 is handed to the payment choice
    // alongside the coin price.
    const qint64 hearts = client->state.value(QStringLiteral("heart_prices")).toMap().value(item, 0).toLongLong();
    if (kind == u"tifo") {
        const QString base = market.choreography_base(id);
        // A colour pack for a choreography can be bought only once its base is owned. An empty
        // base means the item is not such a pack, and an already owned pack is not stopped here
        // either.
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
    // Read together with the prices, not at confirmation, so the quote names the revision the
    // player was looking at when the review opened.
    const qint64 revision = market.revision();
    const bool signed_state = client->state.value(QStringLiteral("schema")).toInt() == 2;

    review->show_product(purchase_art(market, prefs, *market_screen, kind, id), market_screen->title_label->text());
    review->choose_payment({{QStringLiteral("coins"), coins}, {QStringLiteral("hearts"), hearts}}, client->state,
                           premium ? QStringLiteral("hearts") : QStringLiteral("coins"), 1);
    add_campaign_line(review, market, item, coins, hearts);
    connect(review, &VisualReviewDialog::confirmed, this,
            [this, review, item, actor, origin, account, revision, signed_state, coins, hearts] {
                // The step goes out only for the identity, server, account and page the review was opened for.
                EOSIdentity *now = road ? road->account_identity() : nullptr;
                const QString currency = review->payment_currency;
                // If anything has changed since the review opened, or no currency is chosen, the
                // confirmation is dropped without a message and nothing is sent.
                if (current_account() != account || router.screen() != Screen::MARKET || !market_screen || !now ||
                    now->actor_id != actor || server_url != origin || currency.isEmpty()) {
                    return;
                }
                QVariantMap quote;
                // With schema 2 the quote repeats what was shown. For revision 7, 300 coins or 5
                // hearts, paying in hearts sends revision 7, price 5 and currency "hearts"; paying
                // in coins sends revision 7 and price 300 with no currency key. With another
                // schema a coin purchase sends an empty quote.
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

// ---------------------------------------------------------------------------------------------------------
// The shop's activity page

namespace kovrat {

namespace {

// Translates the server's error code into the player's text. An unknown code, or the empty one
// used when the reply could not be parsed, falls back to the general "try again" message.
QString shop_failure(const QString &code) {
    static const QHash<QString, QString> texts{
        {"SHOP_CHANGED", QStringLiteral("Sandık değişti. Oranları yeniden incele.")},
        {"COINS_INSUFFICIENT", QStringLiteral("Saflaştırılmış Disk bakiyen yetersiz.")},
        {"HEARTS_INSUFFICIENT", QStringLiteral("Disk Kalbi bakiyen yetersiz.")},
        {"NO_CHEST", QStringLiteral("Envanterinde açılacak sandık yok.")},
        {"BOOST_ACTIVE", QStringLiteral("Bu türde bir bonus zaten etkin.")},
        {"HEART_PACK_USED", QStringLiteral("Bu deneme paketini zaten aldın.")},
        {"BONUS_NOT_FOUND", QStringLiteral("Bu kart artık kullanılamıyor. Envanteri yenile.")},
        {"BONUS_INVENTORY_FULL", QStringLiteral("Bonus kartı envanteri dolu.")},
        {"CHEST_EMPTY", QStringLiteral("Sandıkta kazanabileceğin ürün kalmadı.")},
    };
    return texts.value(code, QStringLiteral("İşlem tamamlanamadı. Yeniden dene."));
}

}  // namespace

// Writes the request as compact JSON with its fields in the order listed below, not in the map's
// own order. A payload key missing from that list is left out without any error, so a new request
// field has to be added here too.
QByteArray MainController::shop_body(const QVariantMap &payload) {
    QByteArray text = "{";
    for (const char *key : {"activity", "guide_reward", "buy_extra", "open_owned", "bonus_card", "enabled", "offer",
                            "chest_kind", "currency", "quantity", "revision", "request_id"}) {
        if (!payload.contains(QLatin1String(key))) continue;
        if (text.size() > 1) text += ',';
        // The value is wrapped in a one-element array, serialised, and stripped of the two
        // brackets, which leaves correct JSON escaping to Qt. The number 2 becomes [2] and then 2,
        // so currency "coins" with quantity 2 gives {"currency":"coins","quantity":2}.
        text += '"' + QByteArray(key) + "\":" +
                QJsonDocument::fromVariant(QVariantList{payload.value(QLatin1String(key))}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    }
    return text + '}';
}

// Builds the page for one tab and starts the request that fills it. It is also how confirmed
// operations and retries are sent: they reopen the tab, and the stored chest_attempt decides which
// request goes out. activity_tab is set first because the request and the retry button read it.
void MainController::shop_activity_page(const QString &tab, bool from_home) {
    activity_tab = tab;
    // Going back leads to the menu when the page was opened from home, for missions and for the
    // inventory tabs. The remaining tabs return to the market.
    const bool home_back = from_home || tab == u"missions" || ShopActivityPage::INVENTORY_TABS.contains(tab);
    PageKit::Frame frame = router.show_frame(Screen::MARKET_ACTIVITY, ShopActivityPage::page_title(tab), QString(),
                                             home_back ? PageRouter::BackRoute([this] { menu(); })
                                                       : PageRouter::BackRoute([this] { market_page(false); }));
    auto *page = new ShopActivityPage(market, frame.page, tab, from_home, frame.root);
    activity_page = page;
    page->draw_tabs();
    wire_shop_shelves(page);
    connect(page, &ShopActivityPage::tab_requested, this,
            [this](const QString &next, bool home) { shop_activity_page(next, home); });
    connect(page, &ShopActivityPage::market_requested, this, [this] { market_page(false); });
    connect(page, &ShopActivityPage::sign_in_requested, this, [this] { online_from_menu(QStringLiteral("activity")); });
    connect(page, &ShopActivityPage::buy_requested, this,
            [this](const QString &title, const QVariantMap &operation, const QVariantMap &retail, const QVariantMap &offer) {
                confirm_shop_extra(title, QString(), operation, current_account(), retail, offer);
            });
    connect(page, &ShopActivityPage::open_requested, this,
            [this](const QString &title, const QString &detail, const QVariantMap &operation) {
                confirm_shop_extra(title, detail, operation, current_account());
            });
    connect(page, &ShopActivityPage::prize_shown, this,
            [this, root = QPointer<QWidget>(frame.root)](const QString &kind, const QString &item, const QString &name) {
                if (!root) return;
                for (QWidget *child : root->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) child->hide();
                auto *reward = new ChestRewardScreen(market, root);
                reward->reveal(kind, item, name, [this] { shop_activity_page(QStringLiteral("inventory")); });
            });
    // These two tabs are drawn from the wallet state already held and send no shop request.
    if (tab == u"disks" || tab == u"hearts") {
        const QVariantMap state = wallet_client()->state;
        page->draw_store(state.value("coins").toLongLong(), state.value("hearts").toLongLong());
        return;
    }
    const QString owner = current_account();
    EOSIdentity *identity = road ? road->account_identity() : nullptr;
    // The shop request carries the connect token, so a missing account, identity or token ends in
    // the sign-in view instead of a request.
    if (owner.isEmpty() || !identity || identity->copy_connect_token().isEmpty()) {
        page->draw_sign_in();
        return;
    }
    QVariantMap body{{"activity", true}};
    // An operation whose outcome is still unknown is posted again exactly as stored, with the same
    // request id, when its tab is reopened by the same account. A new id would present the repeat
    // as a separate operation. Otherwise the page asks for plain activity, or for the guide reward
    // if one is pending and the inventory is open.
    if (chest_attempt.value("tab").toString() == tab && chest_attempt.value("account").toString() == owner) {
        body = chest_attempt.value("request").toMap();
    } else if (tab == u"inventory" && guide_chest_pending(owner)) {
        body = {{"guide_reward", true}};
    }
    request_shop_activity(body, owner, true);
}

// Posts one shop request and handles its reply. With present set, the result belongs to the
// visible page and its messages. Without it the request runs in the background: failures stay
// silent, and guide_reward_in_flight is released on each way out.
void MainController::request_shop_activity(const QVariantMap &payload, const QString &owner, bool present) {
    EOSIdentity *identity = road ? road->account_identity() : nullptr;
    QByteArray token = identity ? identity->copy_connect_token().toLatin1() : QByteArray();
    const Screen page_screen = router.screen();
    QPointer<QWidget> page = router.page();
    // A visible request is a child of the page and goes away with it. A background request belongs
    // to the controller, so changing pages doesn't cut it off.
    auto *request = new HttpRequest(present && page ? static_cast<QObject *>(page.data()) : this);
    HttpRequest::Options options;
    options.timeout_ms = 8000;
    options.max_bytes = 98304;
    // The bearer token and the reply's bytes are wiped by the client; nothing of the exchange is cached.
    options.headers = HttpRequest::Headers::ACCOUNT;
    options.token = token;
    token.fill('\0');
    const QString tab = activity_tab;
    // Tells requests that change something from plain reads. Only the former may clear
    // chest_attempt, so an activity or guide reward reply can't discard an operation that still
    // awaits its outcome.
    const bool operation = payload.contains("buy_extra") || payload.contains("open_owned") || payload.contains("bonus_card");
    connect(request, &HttpRequest::finished, this,
            [this, request, payload, owner, present, page, page_screen, tab, operation](const HttpReply &reply) {
                request->deleteLater();
                if (!present) guide_reward_in_flight = false;
                // Comes before any use of the reply: an answer for a page that has been replaced
                // or hidden must not draw on the current one. A stored attempt is left in place
                // here, so its tab can repeat it.
                if (present && (!page || router.page() != page || router.screen() != page_screen || !page->isVisible())) return;
                if (current_account() != owner) return;
                const std::optional<QVariantMap> parsed = reply.json_object();
                const std::optional<QVariantMap> valid =
                    reply.ok(200) && parsed ? ShopActivityReply::read(*parsed, owner) : std::nullopt;
                if (!valid) {
                    if (!present) return;
                    // These statuses mean the server answered and refused, so repeating the same
                    // request is pointless and the attempt is dropped. After a timeout or another
                    // status the attempt is kept, and the retry button posts it again with its old
                    // id.
                    if (operation && (reply.status == 400 || reply.status == 401 || reply.status == 409)) chest_attempt.clear();
                    message(shop_failure(parsed ? parsed->value("error").toString() : QString()));
                    if (activity_page) {
                        auto *retry = new QPushButton(QStringLiteral("YENİDEN DENE"));
                        retry->setObjectName(QStringLiteral("ShopRetry"));
                        connect(retry, &QPushButton::clicked, this, [this] { shop_activity_page(activity_tab); });
                        if (auto *column = router.page()->findChild<QVBoxLayout *>()) column->addWidget(retry);
                    }
                    return;
                }
                const QVariantMap state = *valid;
                // Done before the check for a background request, since a guide reward claimed
                // without a visible page has to be recorded too.
                if (payload.contains("guide_reward")) note_guide_reward(state, owner);
                if (state.contains("rename_cards") && server_profile()) {
                    server_profile()->profile.insert(QStringLiteral("rename_cards"), state.value("rename_cards").toLongLong());
                }
                if (!present) return;
                // The operation is settled, so the attempt is cleared before the page is drawn.
                // Left in place, it would be posted again the next time this tab opens.
                if (operation) chest_attempt.clear();
                // Purchases and a win whose name starts with "disk_pieces:" trigger a fresh wallet
                // request, so the balance shown elsewhere follows the shop's result.
                if (payload.contains("buy_extra") || state.value("won").toString().startsWith(u"disk_pieces:")) refresh_wallet();
                message(QString());
                if (activity_page && activity_page->tab() == tab) activity_page->render(state);
            });
    if (!request->post(QUrl(server_url + QStringLiteral("/shop")), shop_body(payload), options)) {
        request->deleteLater();
        if (!present) {
            guide_reward_in_flight = false;
            return;
        }
        message(QStringLiteral("Bağlantı kurulamadı."));
        return;
    }
    if (present) message(QStringLiteral("Yükleniyor…"));
}

namespace {

// The chest's odds under a review, folded away behind their toggle.
void add_chest_odds(VisualReviewDialog *review, const QVariantMap &offer) {
    auto *toggle = new QPushButton(QStringLiteral("SANDIK ORANLARI"));
    toggle->setObjectName(QStringLiteral("ReviewChestOdds"));
    auto *odds = new QScrollArea;
    odds->setObjectName(QStringLiteral("ReviewChestOddsRows"));
    odds->setFixedHeight(72);
    odds->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    odds->setWidgetResizable(true);
    auto *rows = new QWidget;
    auto *column = new QVBoxLayout(rows);
    for (const QString &row : ShopActivityPage::chest_odds_rows(offer)) {
        auto *label = new QLabel(row);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    odds->setWidget(rows);
    odds->hide();
    QObject::connect(toggle, &QPushButton::clicked, review, [review, odds] {
        odds->setVisible(!odds->isVisible());
        // The review is shown again on the next pass of the event loop, after the change of
        // visibility has been handled. With the review as context, the timer does nothing if the
        // dialog has been destroyed meanwhile.
        QTimer::singleShot(0, review, [review] { review->show_review(); });
    });
    review->body->addWidget(toggle);
    review->body->addWidget(odds);
}

}  // namespace

// Confirms a shop operation in one of two ways: a "buy_extra" product gets the purchase review
// with its payment choice, anything else a plain message box. Both end in the same send function,
// which holds copies of its values because this method returns while the dialog is still open.
void MainController::confirm_shop_extra(const QString &title, const QString &detail, const QVariantMap &operation,
                                        const QString &owner, const QVariantMap &retail, const QVariantMap &offer) {
    const QString product = operation.value("buy_extra").toString();
    const QString tab = activity_tab;
    EOSIdentity *identity = road ? road->account_identity() : nullptr;
    const QString actor = identity ? identity->actor_id : QString();
    const QString origin = server_url;
    QPointer<QWidget> page = router.page();
    // The step goes out for the identity, server, account and page the confirmation was opened on.
    auto send = [this, operation, owner, tab, actor, origin, page](const QString &currency, int quantity,
                                                                    const QVariantMap &retail_now) {
        EOSIdentity *now = road ? road->account_identity() : nullptr;
        if (current_account() != owner || !now || now->actor_id != actor || server_url != origin || !page ||
            router.page() != page) {
            return;
        }
        QVariantMap request = operation;
        // Currency and quantity are added only for purchases whose retail data is marked dual, and
        // the revision only if it is above zero. For a dual purchase of 3 in coins at revision 7
        // the request gains "coins", 3 and 7.
        if (request.contains("buy_extra") && retail_now.value("dual").toBool()) {
            request.insert("currency", currency);
            request.insert("quantity", quantity);
            if (retail_now.value("revision").toLongLong() > 0) request.insert("revision", retail_now.value("revision"));
        }
        if (request.contains("open_owned")) {
            // For opening an owned chest the fresh id is the value of "open_owned" itself. Other
            // operations carry it under "request_id". Either way it is made once per confirmation,
            // so a later repeat of the stored request keeps it.
            request.insert("open_owned", AccountRequest::request_id());
        } else {
            request.insert("request_id", AccountRequest::request_id());
        }
        // Nothing is posted here. The request is stored under the current tab and account, and
        // reopening that tab finds the match and sends it, so this assignment has to come first.
        chest_attempt = {{"tab", tab}, {"account", owner}, {"request", request}};
        shop_activity_page(tab);
    };
    QWidget *host = router.page() ? router.page() : this;
    if (product.isEmpty()) {
        auto *dialog = new QMessageBox(host);
        dialog->setObjectName(QStringLiteral("ShopConfirmation"));
        dialog->setWindowTitle(title);
        dialog->setText(detail);
        dialog->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        AppStyle::dialog(dialog, QStringLiteral("ONAYLA"), QStringLiteral("VAZGEÇ"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The empty retail map makes the dual test in send fail, so the empty currency and the
        // quantity 1 given here don't reach the request.
        connect(dialog, &QMessageBox::accepted, this, [send] { send(QString(), 1, {}); });
        dialog->resize(590, 190);
        dialog->show();
        return;
    }
    auto *review = new VisualReviewDialog(host);
    review->setObjectName(QStringLiteral("PurchaseConfirmation"));
    review->configure(QStringLiteral("SATIN AL"), QStringLiteral("SATIN AL"));
    review->show_product(nullptr, title);
    const bool dual = retail.value("dual").toBool();
    review->choose_payment(retail.value("prices").toMap(), retail,
                           product == u"rename_card" ? QStringLiteral("hearts") : QStringLiteral("coins"), dual ? 10 : 1);
    if (!retail.value("campaign").toString().isEmpty()) {
        auto *campaign = new QLabel(retail.value("campaign").toString());
        campaign->setTextFormat(Qt::PlainText);
        campaign->setStyleSheet(QStringLiteral("color:#d7bc83;"));
        review->body->addWidget(campaign);
    }
    if (!detail.isEmpty()) {
        auto *note = new QLabel(detail);
        note->setTextFormat(Qt::PlainText);
        review->body->addWidget(note);
    }
    if (!offer.isEmpty()) add_chest_odds(review, offer);
    connect(review, &VisualReviewDialog::confirmed, this, [review, send, retail] {
        // Currency and quantity are read from the review at the moment of confirming, so they
        // reflect the player's last choice, while retail is the data the review was opened with.
        send(review->payment_currency, review->quantity, retail);
    });
    review->show_review();
}

}  // namespace kovrat
