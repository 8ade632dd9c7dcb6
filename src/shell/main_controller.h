#pragma once

#include "core/catalog/cosmetic_catalog.h"
#include "core/records/match_journal.h"
#include "core/sim/match_simulation.h"
#include "core/records/practice_record.h"
#include "shell/match_driver.h"
#include "shell/offline_match_driver.h"
#include "pages/queue_lobby.h"
#include "shell/page_kit.h"
#include "shell/page_router.h"
#include "shell/screen.h"
#include "core/records/notification_inbox.h"
#include "core/records/notification_preferences.h"
#include "shell/settings_file.h"
#include "shell/shell_preferences.h"

#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kovrat {

class MatchmakingShell;
class QuickMatchClient;
struct GoalClip;
class QuickMatchPage;
class RankedPage;

class AdaptiveRenderScale;
class CoinWallet;
class ShopActivityPage;
class MarketScreen;
class ThumbnailStage;
class VisualReviewDialog;
class ApplicationNotices;
class EmailLink;
class EOSIdentity;
class EOSSetup;
class ILobbyService;
class ITransport;
class GoogleLink;
class PlayerCards;
class ProfileScreen;
class ServerResults;
class FrameLoop;
class MatchHud;
class MatchParts;
class MatchStage;
class MainMenu;
class MenuMusicController;
class ModeSelectionScreen;
class GameNotice;
class SettingsFlow;
class MatchFlow;
class InternetGuard;
class MarketUpdate;
class MatchReturnNotice;
class QuickMatchRoad;
class FriendsPage;
class NotificationScreen;
class PlayerCardPage;
class EOSVoiceService;
class MixerVoicePlayback;
class RtcAudio;
class VoiceCapture;
class RoomBrowserPage;
class VoiceControls;
class RoomCreatePage;
class RoomLobbyPage;
class PartyClient;
class PartyPage;
class ReleaseCheck;
class ResultPage;
class ServerProfile;
class TermsClient;
class VoiceBackend;

// The root of the program's window and the only owner of its state outside a running match. It starts the
// program, keeps the preferences, shows exactly one page at a time, runs offline matches in its fixed-rate
// loop (one input command and at most one simulation step per tick), records finished matches, routes the back
// key and the window's close request, and quits in order.
//
// Its operations are spread over files by concern: main_controller.cpp (start-up, status messages, page
// switching, home, play and training pages, result page and training lobby, back routing and quit),
// main_controller_match.cpp (bot matches and practice; the match itself, from its opening through the
// fixed-rate loop and its result to its stop, is run by `MatchFlow`, match_flow.h),
// main_controller_settings.cpp (the settings flow's pages and the in-match settings, forwarded to
// `SettingsFlow`), and one file for each road of online play: the sections below name theirs (queues, online,
// competition, recovery, party, nickname, profile, account, rooms, voice, social, market, shelves, flows).
//
// The page on show is the router's (`pages()`): every page operation shows its page through it, under its
// `Screen` and with the route the back key takes from it.
//
// Its state is its own: others read it through the read-only accessors and change it only through its
// operations; what the program sets before start-up has its setters, and the test seams (named so) set up the
// few scenes that only a server or a phone reaches.
class MainController : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *CANCEL_SEARCH = "Önce aramayı iptal et.";
    static constexpr const char *NAME_NEEDED = "Bir oyuncu adı girin.";
    static constexpr const char *OFFLINE_NOTE = "Çevrimdışı bot maçı";
    static constexpr const char *PRACTICE_NOTE = "SERBEST ANTRENMAN · Ayarları sahada dene";
    static constexpr const char *SETTINGS_NOT_SAVED = "Ayarlar kaydedilemedi. Yeniden deneyin.";
    static constexpr const char *LAYOUT_NOT_SAVED = "Kontrol düzeni kaydedilemedi.";
    static constexpr const char *SETTINGS_SET_ASIDE = "Ayarlar okunamadı; eski dosya %1 adıyla saklandı, varsayılan ayarlarla devam ediliyor.";
    static constexpr const char *ONLINE_MISSING = "Çevrimiçi oyun bu sürümde henüz açılmadı; botlarla oynayabilirsin.";
    // The pause between the end of a match (celebration over) and its result page, in ticks of the fixed
    // update: 3.0 s at 60 per second, counted whole so the result opens on exactly the 180th tick.
    static constexpr qint64 END_PAUSE_TICKS = 3 * GameConfig::TICK_RATE;

    // `loop` drives the match (the application's loop when null); `music` and `audio_backend` (the mixer that
    // plays match sounds) may be null.
    // `market` is the program's one signed market, kept by the caller for the controller's life (the boot screen
    // fills it before the controller exists); the controller hands it to what it builds (menu, stadium, HUD).
    explicit MainController(RemoteMarket &market, FrameLoop *loop = nullptr, MenuMusicController *music = nullptr,
                            VoiceBackend *audio_backend = nullptr, QWidget *parent = nullptr);
    ~MainController() override;

    // Start-up, once: reads the settings, shows the first page and, with "--smoke-training" among the user
    // arguments, starts a bot match at once.
    void start_up(const QStringList &arguments);
    // Routes the platform's back key and window close requests here.
    void watch(ApplicationNotices *notices);
    // False when the display is headless: no network checks then.
    static bool release_checks_allowed();

    // Status line (and HUD note), filtered; every shown text is logged.
    void message(const QString &text);
    // Validates, stores and adopts a display name; false when it is refused or cannot be saved.
    bool accept_display_name(const QString &value);

    // Pages.
    void menu();
    void open_last_play_mode();
    void play_selection_page();
    void fun_selection_page();
    void select_mode_family(const QString &group);
    void launch_play_mode(const QString &id);
    void bot_selection_page();
    void training_selection_page();
    void practice_records_page();
    void online_from_menu(const QString &destination);
    void result_page();
    void close_result();
    void training_lobby();

    // The quick match road (main_controller_queues.cpp, main_controller_online.cpp): the quick match page, the
    // matchmaking overlays over every page, the match intro, the server's match through the online driver and
    // its result.
    void quick_match_page();
    void update_quick_match();
    // Keeps the quick match size chosen on its page (in the settings file); false when it could not be saved.
    bool choose_quick_size(int size);
    void match_intro_page();
    bool quick_search(int size);
    void quick_cancel();
    void quick_accept();
    // The search overlay, the offer overlay and the queue travel bar, made with the road; refreshed from the
    // current queue and the page.
    void update_queue_shell();
    bool offer_shown() const;
    // The queue lobby of the quick match or ranked page while one shows; its online friends follow the social view.
    QueueLobby *queue_lobby() const;
    void render_queue_friends();
    // The road to the game server, made on first use and signed in at `server_url`.
    QuickMatchRoad *online_road();
    // The way online (main_controller_connection.cpp): every online destination enters through
    // `online_from_menu`, which selects the game server's lobby (`select_provider`) and, while the device has no
    // online-services configuration of its own, shows the connection page, whose automatic setup fetches one from
    // the game server and logs in. `lobby` and `transport` are the current lobby service and transport: none
    // before the first selection, the game server's lobby after it, and its socket transport once the connection
    // is ready.
    static constexpr const char *LEAVE_ROOM_FIRST = "Bağlantıyı değiştirmeden önce odadan çıkın.";
    static constexpr const char *SERVER_ADDRESS_NEEDED = "Ayarlar → Online bağlantı bölümünde sunucu adresini girin.";
    static constexpr const char *SETUP_NOT_SAVED = "Online bağlantı kaydedilemedi. Yeniden dene.";
    bool select_provider();
    void connection_setup_page();
    void begin_automatic_setup();
    // The online setup client (made on first use).
    EOSSetup *online_setup();
    ILobbyService *current_lobby() const;
    ITransport *current_transport() const;

    // Ranked play and the cups (main_controller_competition.cpp): the ranked page, the queue the offer card and
    // its buttons serve (the ranked client while ranked is active, awaits its room or its page shows; else the
    // quick match client), the cup page with its panel, and the notice of a waiting cup check-in.
    void ranked_page();
    void update_ranked();
    void cup_page();
    void cup_checkin_notice(int size);
    QuickMatchClient &current_queue();
    // The voice chat, made with the online road (null before it); the voice controls drive it.
    EOSVoiceService *voice_service();

    // Match recovery and the online match's life (main_controller_recovery.cpp): the match-recovery hint kept
    // in the settings file while a server queue match runs, the cold resume into that match after a restart,
    // the forfeit notice of a match left for too long, and the trip of a running match to the background.
    static constexpr qint64 BACKGROUND_LIMIT_MS = 30000;
    static constexpr qint64 QUIT_LEAVE_LIMIT_MS = 5500;
    void save_match_hint(const QVariantMap &target);
    void remember_unresolved_match();
    void restore_startup_session();
    void cancel_cold_match_recovery();
    MatchReturnNotice *forfeit_notice();
    void show_forfeit_notice();
    static QString match_date(qint64 timestamp);
    void background_match();
    void queue_foreground_recovery(qint64 now_ms = -1);
    void complete_foreground_recovery(qint64 now_ms = -1);
    void resume_background_match(qint64 now_ms = -1);
    void finish_failed_match_recovery();
    // The server match's earnings on the result page: the wallet's coin reward of the match and the account's
    // experience record, which the server credits shortly after the match (asked again after 0.9, 1.5 and
    // 2.5 s while the result or the home page shows).
    void update_result_coins();
    void update_result_experience();
    void refresh_result_friends();
    void refresh_result_experience(const QString &match_id, int attempt = 0);
    // A server text for the status line: an unknown code comes through as itself, so it is cleaned of control
    // and format characters and cut to a status line's length.
    static QString server_text(const QString &text);
    // Parties and clubs (main_controller_party.cpp): the party page over the party client bound to the road's
    // socket, and the clubs page whose screen talks to the server itself.
    void party_page(bool refresh = true);
    void clubs_page();
    PartyClient *party_client();
    // The members of the player's party as the server last told, 0 without one.
    int party_size() const;

    // The nickname page (main_controller_nickname.cpp): a player whose server account has no username picks
    // one before the online action that waits for it (`profile_gate`) goes on.
    static constexpr const char *NAME_RULE = "3–20 karakter gir. A–Z, rakam veya alt çizgi kullan.";
    static constexpr const char *TERMS_FIRST = "Bu işlem için güncel kullanıcı sözleşmesini inceleyip kabul et.";
    void nickname_page();
    void leave_nickname_page();
    void save_nickname();
    // The account client of the game server's "/profile" (made on first use) and the record it holds for this
    // device at `server_url` (empty when none).
    ServerProfile *server_profile();
    QVariantMap current_profile();

    // The own profile (main_controller_profile.cpp) and the account (main_controller_account.cpp): the profile
    // page and its tabs, the rename dialog, the online match history, the access and code pages, the Google
    // operations, recovery and deletion.
    void profile_page();
    void set_profile_tab(const QString &id);
    void open_profile_name_dialog();
    void server_results_page();
    void fetch_server_results();
    void access_page();
    void refresh_access_options();
    void access_login();
    void email_code_page();
    void fetch_server_profile();
    void begin_google(const QString &operation, const QVariantMap &expected = {});
    void offer_google_recovery();
    void confirm_google_recovery();
    void confirm_account_action(const QString &operation);
    // A quick or ranked search runs or waits for its room: no other way to start play, or a Google step, begins.
    bool queue_busy() const;
    // The account clients (each made on first use) and the identity they ask with.
    PlayerCards *player_cards();
    ServerResults *server_results();
    EmailLink *email_link();
    GoogleLink *google_link();
    EOSIdentity *account_identity();
    QString account_actor();
    // The own card cached for this identity, server and account; empty otherwise.
    QVariantMap own_card();
    // Rooms (main_controller_rooms.cpp): the room browser, joining by code or password, the creation form,
    // the private room lobby and the room invite links, over the game server's lobby service.
    void rooms_page();
    void render_rooms(const QVariantList &rooms);
    void dedicated_invite_page();
    void join_password(const QString &id);
    void create_page(const QString &gameplay = QStringLiteral("classic"));
    void leave_create_page();
    void lobby_page();
    void confirm_leave_room();
    bool has_room_confirmation() const;
    void share_room_link(const QString &room_id, const QString &token);
    void receive_friend_invite(const QVariantMap &data);
    void poll_invite_link();
    bool open_invite_link(const QString &link);
    bool try_pending_invite();
    bool in_room() const;

    // The market page (main_controller_market.cpp): the market screen, its wallet and its purchase reviews.
    void market_page(bool collection_only = false);
    void confirm_purchase(const QString &item, bool premium = false);
    void refresh_wallet();
    void equip_style(const QString &kind, const QString &value);
    void equip_look(const QString &disk, const QString &ball);
    // The wallet client of the game server's "/shop" (made on first use) and the current server account's id
    // ("" without a profile).
    CoinWallet *wallet_client();
    QString current_account();

    // The shop's activity page (main_controller_market.cpp): its tabs, the controller's own "/shop" requests
    // for them, and the confirmation of shop operations.
    void shop_activity_page(const QString &tab, bool from_home = false);
    void request_shop_activity(const QVariantMap &payload, const QString &owner, bool present = true);
    void confirm_shop_extra(const QString &title, const QString &detail, const QVariantMap &operation,
                            const QString &owner, const QVariantMap &retail = {}, const QVariantMap &offer = {});
    // The body of a shop request, its keys in the documented order.
    static QByteArray shop_body(const QVariantMap &payload);
    // The shelves' buttons of an activity page (main_controller_shelves.cpp): boosts and rename cards to buy,
    // bonus cards to switch, an owned rename card to use.
    void wire_shop_shelves(ShopActivityPage *page);
    // The guide chest (main_controller_shelves.cpp), earned by finishing the guided tutorial and kept pending in
    // the settings file's onboarding section until the server grants it: a silent claim for `owner` unless one
    // is under way, there is no connect token or no chest waits for that account; whether one waits; and what
    // a reply to a claim (silent or from the inventory tab) records.
    void claim_guide_chest(const QString &owner);
    bool guide_chest_pending(const QString &owner) const;
    void note_guide_reward(const QVariantMap &reply, const QString &owner);

    // Voice controls (main_controller_rooms.cpp): the lobby's voice block and the two toggles that it and the
    // match HUD share.
    void add_voice_controls(QWidget *parent, bool in_match = false);
    void toggle_match_microphone();
    void toggle_match_speaker();
    void show_voice_status();
    // Mutes in voice the blocked players whose actor the social view knows.
    void sync_blocked_voice();

    // Social pages (main_controller_social.cpp): friends and player search, the notification inbox with its
    // toasts and page, and player cards with blocking and reporting, all from the server's social view.
    void friends_page();
    void render_friends();
    void render_player_search(const QVariantList &players);
    void notifications_page();
    void render_notifications();
    void sync_notifications();
    void show_notification_toast();
    void refresh_notification_visibility();
    // Forgets everything social on this device; `account_gone` also drops the account's seen marks.
    void clear_notifications(bool account_gone = false);
    void open_player_card(const QString &account, const QString &player_name, const QString &skin = QStringLiteral("plain"));
    void close_player_card();
    void render_player_card();
    void inspect_player(const QString &actor);
    PlayerCards *player_cards_client();

    // Matches.
    void start_training(const QString &gameplay = QStringLiteral("classic"));
    void start_practice(bool guided = false, const QString &record_mode = QString());
    void reset_practice();
    // Opens the match that `match` drives (offline or online), after any running match was stopped: the
    // controller keeps the driver until the next match replaces it, and its loop hands the driver one input
    // command per tick. `actor` is the disc this device steers ("local" offline).
    void open_game(std::unique_ptr<MatchDriver> match, const QString &actor);
    void match_tick(double dt);
    void stop_game();
    // Leaves the running match as the player's leave button does (back to the home menu, or to the drills).
    void leave_match();
    void record_completed_match();
    // The display name of a goal clip's scorer.
    QString replay_scorer(const GoalClip &clip) const;
    // The text that goes with a shared result card.
    QString result_text() const;
    // Draws the result card and saves it as a PNG in the user data folder; false when it could not be made.
    void share_result_card();

    // Settings: the settings flow (settings_flow.h) runs them; these are its entries.
    SettingsFlow &settings() { return *settings_flow; }
    const SettingsFlow &settings() const { return *settings_flow; }
    QVariantMap settings_values() const;
    bool apply_settings(const QVariantMap &values);
    void settings_page();
    void touch_settings_page();
    void open_match_settings();
    void resume_practice();
    void finish_settings();
    // The updates page, its back leading home.
    void updates_page();
    void leave_updates();
    void refresh_updates();
    void open_update_download();

    // Back key (`close` false) and window close request (`close` true).
    void handle_back(bool close);
    void quit_sequence();

    // Onboarding, notices and the room view's upkeep (main_controller_flows.cpp): the welcome page of a phone's
    // first run and its ways into the account, the level-up notice of the home page, the connectivity guard
    // with its blocking notice, the market refresh and the flair styles a room view calls for, and the room
    // actions the match HUD asks for.
    static constexpr const char *ONBOARDING_NOT_SAVED = "Başlangıç tercihin kaydedilemedi.";
    static constexpr const char *GOOGLE_UNAVAILABLE =
        "Google girişi bu cihazda kullanılamıyor. Misafir olarak devam edebilir veya e-posta ile kayıt olabilirsin.";
    static constexpr int LEVEL_POPUP_LAYER = 108;
    void welcome_page();
    void open_welcome_access(bool direct_google);
    void finish_welcome();
    void offer_first_tutorial();
    void enter_as_guest();
    void leave_access();
    void maybe_start_welcome_google();
    void show_level_reward();
    void dismiss_level_reward();
    // The home page's account, balance and portrait from the server account in use (a guest's without one);
    // with `fetch_missing` the own card is asked for quietly when it is not that account's.
    void refresh_home(bool fetch_missing);
    // On the phone's home page: the server account is fetched and the connection opened in the background,
    // the page stays as it is.
    void restore_home_profile();
    // The guard made at start-up (started only with a display); null before start-up.
    InternetGuard *connectivity_guard() const { return internet; }
    // The flair styles the player wears, in the shape the room action "cosmetics" sends.
    QVariantMap cosmetic_flair() const;
    // Makes the market updater a room view's newer market revision starts (none without a display).
    virtual MarketUpdate *create_market_update();
    // Google was chosen on the welcome page and starts once the access page can run it.
    bool welcome_google_waiting() const { return welcome_google_pending; }
    // The market updater, made on first need (null before).
    MarketUpdate *market_updater() const { return market_sync; }
    // The room the flair styles were last sent to ("" when none).
    const QString &styles_sent_room() const { return cosmetic_sync_room; }
    // Players reported from this device, as "server/reporter account/reported account", oldest first; kept in
    // the settings file so a report is not offered again after a restart.
    const QStringList &report_marks() const { return reported_accounts; }

    // Construction seams: the stadium, HUD and audio of matches (headless parts without a display), and the
    // release check (a new one, which tests replace).
    virtual std::unique_ptr<MatchParts> create_match_parts();
    virtual ReleaseCheck *create_release_check();
    // Opens an address in the system browser; false when it could not be opened.
    virtual bool launch_update_url(const QString &url);

    // The page on show: its screen, root, status line and back route.
    const PageRouter &pages() const { return router; }
    Screen screen() const { return router.screen(); }

    // --- Set by the program before start-up (and by tests in its place) ---
    // Called at the end of the quit sequence (QCoreApplication::quit unless replaced).
    void set_quit_handler(std::function<void()> handler) { quit_handler = std::move(handler); }
    // Called when a result page opens (the headless smoke run ends there).
    void set_result_shown(std::function<void()> handler) { result_shown = std::move(handler); }
    // The game server's origin the online roads sign in at (the built-in one unless set); empty: no server.
    void set_server_url(const QString &origin) { server_url = origin; }
    // The device identity's key file (empty: the user data folder's).
    void set_device_key_file(const QString &file) { device_key_file = file; }
    // The settings file, and the match history unless `history_path` is empty, in other files than the user data
    // folder's.
    void use_files(const QString &settings_path, const QString &history_path = QString());
    // What the boot screen leaves: whether it has run the market update, and false when it went the offline road.
    void adopt_boot(bool market_checked, bool online);
    // Whether the player owns a cosmetic style; unset: the free ones and the wallet's.
    void set_style_owner(std::function<bool(const QString &kind, const QString &id)> owner) { style_owner = std::move(owner); }
    // The phone plugin's hooks: a waiting room link ("" when none) and the share sheet; unset: no phone plugin.
    void set_room_link_source(std::function<QString()> source) { consume_room_link = std::move(source); }
    void set_share_sheet(std::function<void(const QString &text)> sheet) { share_text = std::move(sheet); }
    // Where the voice chat takes the user's voice from (the microphone unless set before the online road exists).
    void set_voice_capture(VoiceCapture *capture) { voice_capture = capture; }
    // Makes the hidden stage the market renders its thumbnails in (unset: the tiles keep their flat drawings).
    void set_market_stage_factory(std::function<std::unique_ptr<ThumbnailStage>(QWidget *parent)> factory) {
        market_stage_factory = std::move(factory);
    }

    // --- State, read-only ---
    const QString &server_origin() const { return server_url; }
    const ShellPreferences &preferences() const { return prefs; }
    const SettingsFile &settings_store() const { return settings_file; }
    const MatchJournal &match_journal() const { return journal; }
    const CosmeticCatalog &cosmetics() const { return catalog; }
    bool is_exiting() const { return exiting; }
    bool welcome_needed() const { return welcome_required; }
    bool checks_started() const { return startup_checks_started; }
    bool market_checked_at_boot() const { return market_entry_checked; }
    bool online_play_allowed() const { return online_allowed; }
    // Where a finished sign-in leads ("rooms", "quick", "ranked", "match-recovery", ...).
    const QString &login_target() const { return login_destination; }
    const QString &chosen_play_mode() const { return selected_play_mode; }
    // The team size and bot level the next bot match is played with.
    qint64 match_team_size() const { return team_size; }
    qint64 bot_difficulty() const { return bot_level; }
    // The home page's name field while it shows.
    QLineEdit *home_name_field() const;

    // The running (or last) match: its driver, simulation (null before the first match), stadium and HUD.
    MatchDriver *match_driver() const { return driver.get(); }
    const MatchSimulation *simulation() const { return sim; }
    MatchStage *match_stage() const { return stadium.get(); }
    MatchHud *match_hud() const;
    bool is_playing() const { return playing; }
    bool is_offline() const { return offline; }
    bool in_free_practice() const { return free_practice; }
    bool in_guided_training() const { return guided_training; }
    bool practice_is_paused() const { return practice_paused; }
    // The sequence number of the last input command, rising across matches.
    qint64 simulation_sequence() const;
    // The free practice's drill record (null outside one).
    const PracticeRecord *practice() const { return practice_record.get(); }
    // The running match's record (empty for practice) and the last finished match's result.
    const QVariantMap &current_match_record() const { return match_record; }
    const QVariantMap &last_match_result() const { return last_result; }
    bool result_waiting() const { return result_pending; }
    bool is_queue_match() const { return match_queue; }
    // The running match's players as the room's views named them, each member's newest entry.
    const QVariantMap &match_players() const { return match_roster; }
    bool is_ranked_match() const { return match_ranked; }
    bool is_sharing_result() const { return sharing_result; }
    ResultPage *result_page_view() const;
    // The phone sent the app to the background, and since when (-1 while a match is not in the background).
    bool is_application_paused() const { return application_paused; }
    qint64 backgrounded_at_ms() const { return backgrounded_ms; }

    // The online roads and their pages: what is made so far (null before).
    QuickMatchRoad *existing_road() const { return road; }
    MatchmakingShell *matchmaking_shell() const { return queue_shell; }
    CoinWallet *existing_wallet() const { return wallet; }
    MarketScreen *shown_market() const;
    VisualReviewDialog *purchase_review() const;
    RoomBrowserPage *room_browser_page() const;
    RoomCreatePage *room_create_page() const;
    // The room invite waiting for a sign-in or an answer (empty when none).
    const QVariantMap &waiting_invite() const { return pending_invite; }
    // The friends page asked for the invite link and the server has not made it yet.
    bool share_waiting() const { return share_pending; }
    // An online action waits for an account with a username.
    bool waits_for_username() const { return profile_gate; }
    const QString &current_profile_tab() const { return profile_tab; }
    const QVariantMap &profile_edits() const { return profile_draft; }
    const QString &current_access_operation() const { return access_operation; }
    const QString &shop_activity_tab() const { return activity_tab; }
    // The confirmed shop operation until it is answered, and whether a silent guide-chest claim is out.
    const QVariantMap &shop_attempt() const { return chest_attempt; }
    bool guide_claim_in_flight() const { return guide_reward_in_flight; }
    const NotificationInbox &notifications() const { return notification_inbox; }
    const QVariantList &waiting_toasts() const { return notification_toasts; }
    QWidget *shown_toast() const { return active_toast; }
    const QString &inspected_player_account() const { return inspected_account; }

    // Bot matches: the team size and bot level for this and later bot matches, then a new match of `gameplay`.
    void start_bot_match(qint64 size, qint64 level, const QString &gameplay = QStringLiteral("classic"));
    // The friends page's share: the room's invite link, handed to the share sheet once the server makes it.
    void share_room_invite();
    // The access page for an operation: "link", "recover", "unlink" or "delete".
    void access_page_for(const QString &operation);

    // --- Test seams: scenes a test sets up that the program reaches only through a server or a real phone ---
    // The running match's simulation, to put it into a state (a score, a finished match, a ball position).
    MatchSimulation *simulation_for_test() { return sim; }
    // The next tick sees a fresh kickoff (the view turns toward the ball, the input is cleared).
    void replay_kickoff_for_test();
    // The matched room's view as the road would report it, without the road.
    void set_online_view_for_test(const QVariantMap &view) { online_view = view; }
    // A toast waiting to be shown, as the social view would queue it.
    void queue_toast_for_test(const QVariantMap &item) { notification_toasts.append(item); }
    // The display name as it stands, without the checks a typed name passes (as an older settings file may hold it).
    void set_display_name_for_test(const QString &name) { prefs.nickname = name; }
    // A match of this device's history, newest first, as a finished match would record it.
    void add_history_for_test(const QVariantMap &entry) { journal.entries.prepend(entry); }
    // The inbox itself, to sync it with a social view of an account other than the one signed in.
    NotificationInbox &notifications_for_test() { return notification_inbox; }
    // The Google client goes, so the next Google step makes a new one (on a plugin registered since).
    void forget_google_link_for_test();
    // The phone brings the app back at `now_ms`: the foreground recovery runs at once on the test's clock.
    void resume_application_for_test(qint64 now_ms);

    // The offline match's training bots, in the order they play; none online or before a match.
    const OfflineMatchDriver::Bots &training_bots() const;

    static constexpr int VOICE_FRAME_MS = 16;

protected:
    void closeEvent(QCloseEvent *event) override;

    // The program's one signed market, which the construction seams build on.
    RemoteMarket &market;

    friend class SettingsFlow;
    friend class MatchFlow;

private:
    QStringList _set_aside_damaged_files();
    void _decide_welcome();
    void _read_settings();
    void _start_render_governor();
    void _attach_render_audit();
    ModeSelectionScreen *_mode_vitrine(const QVariantList &entries, bool entertainment, const QString &selected,
                                       const QString &group, Screen id);
    void _add_bots(OfflineMatchDriver &match);
    void _release_page_focus();
    void _update_practice_record();
    void _show_drill_markers();
    void _end_drill_attempt();
    void _tutorial_finished();
    void _build_result(PageKit::Frame &frame);
    void _quit_finish();
    void _wire_competition();
    void _wire_queues();
    void _wire_queue_lobby(QueueLobby *lobby);
    QueueLobby::Own _queue_own();
    void _online_room(const QVariantMap &view);
    void _keep_match_hint(const QVariantMap &view);
    void _online_room_gone(bool was_playing);
    void _show_room_origin_page();
    void _follow_online_room(const QVariantMap &view);
    void _match_roster(const QVariantMap &view);
    void _online_admitted();
    QuickMatchRoad *_make_road();
    void _wire_connection();
    void _identity_failed(const QString &text);
    void _connection_ready();
    void _start_online();
    void _leave_online_room();
    bool _room_held() const;
    void _road_failed(const QString &text);
    void _acknowledge_forfeit();
    void _abandon_online_match();
    void _quit_after_leave();
    void _close_road();
    void _online_authenticated();
    void _restore_home_quietly();
    void _fetch_profile_record(QuickMatchRoad *online);
    bool _open_record_destination(QuickMatchRoad *online);
    void _check_market_once();
    bool _open_account_destination();
    void _profile_completed(const QVariantMap &values);
    void _ask_for_username(const QVariantMap &account);
    void _open_terms();
    void _card_changed();
    void _rebuild_profile();
    void _connect_account_entries(MainMenu *home);
    void _account_page_completed();
    void _cancel_account_requests(Screen page);
    void _access_heading(QVBoxLayout *page, const QVariantMap &account);
    void _access_ways(QVBoxLayout *page);
    void _access_other_ways(QVBoxLayout *page);
    QPushButton *_fetch_profile_button(QBoxLayout *parent);
    void _profile_history(ProfileScreen *page);
    void _profile_titles(ProfileScreen *page);
    void _profile_frames(ProfileScreen *page);
    void _profile_editor(ProfileScreen *page, const QVariantMap &account);
    void _profile_picture(QHBoxLayout *columns, const QVariantMap &card);
    QVBoxLayout *_profile_details(QHBoxLayout *columns, const QVariantMap &account);
    void _profile_card_fields(QVBoxLayout *details, const QVariantMap &card);
    void _profile_account(ProfileScreen *page, const QVariantMap &account);
    void _account_links(QVBoxLayout *section, const QString &provider, bool linked, bool google_here);
    void _account_deletion(QVBoxLayout *body, const QString &provider, bool google_here);
    void _email_completed(const QVariantMap &values);
    void _google_completed(const QVariantMap &values);
    void _account_deleted();
    void _forget_account(bool record_too);
    void _wire_rooms();
    void _wire_voice();
    void _shutdown_voice();
    // The running online match whose disc positions drive the "nearby" voice scope; null when none runs.
    void _voice_match(const MatchSimulation *simulation);
    void _start_link_poll();
    void _wire_social();
    void _connect_voice_icons();
    void _refresh_voice_icons();
    void _social_changed();
    void _show_friend_dialog();
    bool _await_social_page(const QString &destination);
    void _room_changed(const QVariantMap &view);
    void _room_departed();
    void _online_destination();
    bool _owns_style(const QString &kind, const QString &id) const;
    void _start_connectivity_guard();
    QString _report_key(const QString &target);
    void _remember_report(const QString &target);
    void _load_report_marks();
    void _show_connectivity_notice();
    bool _notice_back(bool close);
    void _acknowledge_level(const QVariantMap &seen, int attempt);
    void _room_view_upkeep(const QVariantMap &view);
    void _connect_room_actions();

    // The queues' overlays and pages.
    MatchmakingShell *queue_shell = nullptr;
    QPointer<QuickMatchPage> quick_view;
    QPointer<RankedPage> ranked_lobby;
    QPointer<QMessageBox> cup_notice;

    // Where the voice chat takes the user's voice from; the microphone unless set before the online road exists.
    VoiceCapture *voice_capture = nullptr;

    // Rooms, invites and parties.
    QVariantList discovered_rooms;
    QVariantMap pending_invite;
    bool share_pending = false;
    qint64 social_refresh_at = 0;
    QPointer<RoomBrowserPage> room_browser;
    QPointer<RoomCreatePage> room_form;
    QPointer<RoomLobbyPage> room_lobby;
    PartyClient *parties = nullptr;
    QPointer<PartyPage> party_view;
    bool party_waiting = false;  // the party page opens once the socket is up

    // Whether the player owns a cosmetic style; by default the free ones and the wallet's (before the wallet
    // is known, the ones the player has on).
    std::function<bool(const QString &kind, const QString &id)> style_owner;

    // Reads a waiting room link from the phone ("" when none); null: no phone plugin.
    std::function<QString()> consume_room_link;

    // Hands the share text to the phone's share sheet; null: no phone plugin.
    std::function<void(const QString &text)> share_text;

    QPointer<VoiceControls> voice_controls;
    QString voice_terms_actor;  // the actor for which the server asked the current terms before voice

    // Social pages, notifications and player cards.
    QString social_tab = QStringLiteral("friends");
    bool player_search_done = false;
    QVariantList last_player_search;
    NotificationInbox notification_inbox;
    NotificationPreferences notification_preferences;
    QVariantList notification_toasts;
    QPointer<QWidget> active_toast;
    QString notifications_return = QStringLiteral("menu");
    QString inspected_account;
    QString inspected_name;
    QString inspected_skin = QStringLiteral("plain");
    QVariantMap inspected_values;
    Screen inspect_return = Screen::FRIENDS;
    QString pending_friend_actor;
    QPointer<FriendsPage> friends_view;
    QPointer<PlayerCardPage> card_view;
    QPointer<NotificationScreen> notification_screen;
    bool social_cards_wired = false;   // the player-card client feeds the social pages
    bool social_page_waiting = false;  // a social page waits for the socket's admission
    bool pending_party_join = false;   // a party invite was accepted here: the party page opens once grouped
    bool party_join_wired = false;

    // Start-up, preferences and the play pages' choices.
    QString login_destination = QStringLiteral("rooms");
    QString selected_play_mode = QStringLiteral("quick");
    QString selected_fun_mode = QStringLiteral("sniper");
    bool exiting = false;
    const CosmeticCatalog catalog{market};
    ShellPreferences prefs;
    qint64 team_size = 1;
    qint64 bot_level = 1;
    QString connection_mode = QStringLiteral("server");
    QString server_url;
    bool welcome_required = false;
    bool startup_checks_started = false;
    bool market_entry_checked = false;  // set by the boot screen, which has run the market update
    bool online_allowed = true;         // false when the boot went the offline road

    // The running (or last) match's driver, and its simulation (null before the first match).
    std::unique_ptr<MatchDriver> driver;
    MatchSimulation *sim = nullptr;
    std::unique_ptr<MatchStage> stadium;
    QPointer<MatchHud> hud;
    bool offline = false;
    bool playing = false;
    bool free_practice = false;
    bool guided_training = false;
    bool practice_paused = false;
    qint64 backgrounded_ms = -1;
    QVariantMap match_record;
    QVariantMap last_result;
    bool result_pending = false;
    QString result_tab = QStringLiteral("summary");
    bool match_queue = false;
    bool match_ranked = false;
    bool match_cup = false;
    QString match_server_id;
    QVariantMap match_roster;
    bool sharing_result = false;
    std::unique_ptr<PracticeRecord> practice_record;
    MatchJournal journal;
    SettingsFile settings_file;

    // Lowers the match view's 3D render scale when frames drop and caps the frame rate on a hot phone.
    AdaptiveRenderScale *render_governor = nullptr;

    QPointer<ReleaseCheck> release_check;
    QPointer<QLineEdit> name_input;  // the home page's name field while it shows

    // Called at the end of the quit sequence (QCoreApplication::quit unless replaced).
    std::function<void()> quit_handler;

    // Called when a result page opens (the headless smoke run ends there).
    std::function<void()> result_shown;

    // The online road, voice, the account and the market.
    QuickMatchRoad *road = nullptr;

    EOSVoiceService *voice = nullptr;
    EOSSetup *setup_client = nullptr;
    QPointer<ILobbyService> lobby;         // the current lobby service: none before the first selection
    QPointer<ITransport> transport;        // the current transport: the socket's once the connection is ready
    bool warming_home_connection = false;  // the connection opens in the background from the home page

    // The playback outlives the voice stand-in, whose rooms close their streams when it goes.
    std::unique_ptr<MixerVoicePlayback> voice_playback;
    std::unique_ptr<RtcAudio> rtc_audio;
    ServerProfile *profiles = nullptr;
    TermsClient *terms = nullptr;  // the user terms dialog a rename asks for first
    QString device_key_file;             // the device identity's key; empty: the user data folder's
    QVariantMap online_view;             // the matched room's view, while the road is in one
    bool profile_gate = false;           // an online action waits for an account with a username
    QVariantMap pending_match_hint;      // the match-recovery hint last written or read
    bool application_paused = false;     // the phone sent the app to the background
    bool foreground_recovery_pending = false;
    bool foreground_room_ended = false;  // the room ended or stopped its match while the app was paused
    MatchReturnNotice *return_notice = nullptr;
    QPointer<ResultPage> result_view;    // the result page while it is the page
    GameNotice *loss_popup = nullptr;    // the forfeit-loss notice, made with the forfeit notice
    bool road_closing = false;           // the controller closes the road and picks the next page itself
    QString profile_tab = QStringLiteral("overview");
    QVariantMap profile_draft;           // unsaved edits of the own card: avatar, bio, title
    bool profile_save_pending = false;
    QString access_operation = QStringLiteral("link");  // "link", "recover", "unlink" or "delete"
    QPointer<QPushButton> access_google;                 // the access page's two enablement-controlled buttons
    QPointer<QPushButton> access_email_button;
    QPointer<QLineEdit> access_email;
    QPointer<QLineEdit> access_code;
    QPointer<QLabel> profile_name_error;  // the open rename dialog's error line
    QString profile_name_sent;            // the name that dialog last asked for, sent again once the terms are accepted
    bool profile_name_spend = false;
    PlayerCards *cards = nullptr;
    ServerResults *results = nullptr;
    EmailLink *email = nullptr;
    GoogleLink *google = nullptr;
    bool rebuilding_profile = false;  // the profile page is drawn again for a client's news
    CoinWallet *wallet = nullptr;
    QPointer<MarketScreen> market_screen;                 // while the market is the page
    QPointer<VisualReviewDialog> market_purchase_dialog;  // the open cosmetic purchase review
    qint64 wallet_coins_before_code = 0;                  // the balance when a promo code was sent
    QString activity_tab = QStringLiteral("missions");
    QVariantMap chest_attempt;  // {tab, account, request}: the confirmed shop operation until it is answered
    QPointer<ShopActivityPage> activity_page;
    bool guide_reward_in_flight = false;  // a silent guide-chest claim is out

    // Makes the hidden stage the market renders its thumbnails in (none: the tiles keep their flat drawings).
    std::function<std::unique_ptr<ThumbnailStage>(QWidget *parent)> market_stage_factory;

    FrameLoop *loop = nullptr;
    InternetGuard *internet = nullptr;
    bool welcome_google_pending = false;
    QVariantMap shown_level_reward;  // {owner, level} of the level-up notice last shown
    GameNotice *level_popup = nullptr;
    GameNotice *connectivity_notice = nullptr;
    MarketUpdate *market_sync = nullptr;
    QString cosmetic_sync_room;
    QStringList reported_accounts;
    QPointer<ApplicationNotices> notices;
    bool quit_finished = false;  // the quit sequence has run to its end: the window may close
    MenuMusicController *music = nullptr;
    VoiceBackend *audio_backend = nullptr;
    std::unique_ptr<MatchParts> parts;
    PageKit kit;
    QGridLayout *stack = nullptr;
    PageRouter router;
    std::unique_ptr<SettingsFlow> settings_flow;
    std::unique_ptr<MatchFlow> match_flow;
    int fixed_id = 0;
    bool started = false;
};

}  // namespace kovrat
