// The account: the access page and its e-mail code page, fetching the account record, the profile's account
// tab, the Google operations with their confirmations, recovery and deletion, and the link completions.
//
// Every reply that changes the account is applied only while the identity, the server and the page are
// still those the operation was started for; a dangerous step is re-checked against the record it was
// confirmed on.
//
// Sections:
//   1. clients
//   2. fetching the account record
//   3. access page and code page
//   4. account tab
//   5. Google operations, recovery and confirmations
//   6. completions and deletion
#include "kit/ui/app_style.h"
#include "kit/ui/boutique_style.h"
#include "kit/ui/widget_look.h"
#include "market/profile_screen.h"
#include "menu/legal_notice.h"
#include "menu/main_menu.h"
#include "pages/account_action_dialog.h"
#include "platform/server_address.h"
#include "services/coin_wallet.h"
#include "services/email_link.h"
#include "services/google_link.h"
#include "services/player_cards.h"
#include "services/server_profile.h"
#include "services/server_results.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kovrat {

namespace {

const QColor MUTED{0x93, 0xa9, 0xb6};
const QColor DANGER{0xee, 0x7b, 0x84};
// Upper limit of characters the address field on the access page accepts.
constexpr int EMAIL_MAX = 254;
// Matches the 8-digit code the code page asks for, so the field takes no more characters than a
// code has.
constexpr int CODE_MAX = 8;

// A record without a "username" gives an empty string. The completions below read that as an
// account whose name has not been chosen yet, so keep empty and missing equivalent.
QString username_of(const QVariantMap &profile) { return profile.value(QStringLiteral("username")).toString(); }

// Adds a word-wrapped label to `parent` and returns it so that the caller can name it. The text is
// set as plain text because user names pass through here, and a name containing markup must show
// literally. Sizes of 24 and up get the app font: the account name at 34 does, the notes at 16 to
// 18 pass an empty font name.
QLabel *line(QBoxLayout *parent, const QString &text, int size = 18, const QColor &color = BoutiqueStyle::TEXT) {
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    WidgetLook::set_text(label, color, size, size >= 24 ? QString::fromLatin1(AppStyle::FONT) : QString());
    parent->addWidget(label);
    return label;
}

// A modal yes/no question on `parent`, made for one use.
QMessageBox *confirmation(QWidget *parent, const QString &name, const QString &title, const QString &text,
                          const QString &confirm, std::function<void()> on_confirm) {
    // The call does not wait for an answer: open() returns at once and the choice arrives later
    // through buttonClicked. Anything `on_confirm` needs must therefore be captured by value or
    // checked again when it runs.
    auto *box = new QMessageBox(parent);
    box->setObjectName(name);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(text);
    box->setTextFormat(Qt::PlainText);
    QAbstractButton *yes = box->addButton(confirm, QMessageBox::AcceptRole);
    box->addButton(QStringLiteral("VAZGEÇ"), QMessageBox::RejectRole);
    AppStyle::dialog(box, confirm, QStringLiteral("VAZGEÇ"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box closes before `on_confirm` runs, since the callback may open another page while the
    // box belongs to the current one. Closing with WA_DeleteOnClose only schedules the deletion,
    // so `pressed` can still be compared afterwards. A button other than `yes` just closes the
    // box.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, yes, on_confirm](QAbstractButton *pressed) {
        box->close();
        if (pressed == yes && on_confirm) on_confirm();
    });
    box->open();
    return box;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Clients

EmailLink *MainController::email_link() {
    // Created on first use and owned by the controller. The connections sit inside this branch so
    // that each is made once; moving them out would run every handler again for each earlier call.
    if (!email) {
        email = new EmailLink(this);
        connect(email, &EmailLink::options_changed, this, &MainController::refresh_access_options);
        connect(email, &EmailLink::state_changed, this, &MainController::refresh_access_options);
        // A sent code is what opens the code page; the send button itself changes no page.
        connect(email, &EmailLink::code_sent, this, &MainController::email_code_page);
        connect(email, &EmailLink::completed, this, &MainController::_email_completed);
        connect(email, &EmailLink::failed, this, [this](const QString &text) { message(text); });
        connect(email, &EmailLink::deleted, this, [this] {
            // The deletion may be reported after the identity or the server has changed. Comparing
            // the actor and origin kept in the link with the current ones keeps another account's
            // data from being forgotten.
            if (email->actor == account_actor() && email->origin == server_url) _account_deleted();
        });
    }
    return email;
}

GoogleLink *MainController::google_link() {
    // Built the same way as the e-mail link: once, on first use, with its connections. Here there
    // is one more outcome, existing_account, which turns into an offer to open the account that
    // was found.
    if (!google) {
        google = new GoogleLink(this);
        connect(google, &GoogleLink::state_changed, this, &MainController::refresh_access_options);
        connect(google, &GoogleLink::completed, this, &MainController::_google_completed);
        connect(google, &GoogleLink::failed, this, [this](const QString &text) { message(text); });
        connect(google, &GoogleLink::existing_account, this, &MainController::offer_google_recovery);
        connect(google, &GoogleLink::deleted, this, [this] {
            if (google->actor == account_actor() && google->origin == server_url) _account_deleted();
        });
    }
    return google;
}

// The requests a newly built page ends: the match records and Google on every page, the e-mail code on the
// home page, the account record everywhere but on the profile page.
void MainController::_cancel_account_requests(Screen page) {
    // While the profile page is merely being rebuilt, nothing is cancelled, so a request whose
    // progress caused the rebuild is not ended by it.
    if (rebuilding_profile) return;
    if (results) results->cancel();
    if (google && google->busy) google->cancel();
    // The e-mail operation has to outlive the change from the access page to the code page, which
    // is why reaching the home page is the point that ends it here.
    if (page == Screen::MENU && email && email->busy) email->cancel();
    // A running record request also continues on the nickname and access pages, and on whatever
    // page is built while `profile_gate` is set. Adding a screen that waits for the record means
    // adding it to this condition.
    if (page != Screen::PROFILE && page != Screen::NICKNAME && page != Screen::ACCESS && profiles && profiles->busy && !profile_gate) {
        profiles->cancel();
    }
}

// The home page's profile and account entries: the profile page, and for an account that is not linked yet
// the access page that protects it.
void MainController::_connect_account_entries(MainMenu *home) {
    connect(home, &MainMenu::profile_requested, this, [this] {
        if (!online_allowed) {
            message(QString::fromUtf8(ONLINE_MISSING));
            return;
        }
        // The tab is chosen before the page is opened, here and in the completions below, so that
        // the page is built with the tab already set.
        profile_tab = QStringLiteral("overview");
        profile_page();
    });
    connect(home, &MainMenu::access_requested, this, [this] {
        if (!online_allowed) {
            message(QString::fromUtf8(ONLINE_MISSING));
            return;
        }
        // An empty record has no "linked" value and toBool() then gives false, so a player without
        // a fetched record goes to the access page as well.
        if (current_profile().value(QStringLiteral("linked")).toBool()) {
            profile_tab = QStringLiteral("account");
            profile_page();
            return;
        }
        access_page_for(QStringLiteral("link"));
    });
}

// ---------------------------------------------------------------------------------------------------------
// Fetching the account record

void MainController::fetch_server_profile() {
    // The address is checked before the identity, so a player with an unusable server address is
    // sent to the settings instead of being told to wait for a login.
    if (!ServerAddress::valid(server_url)) {
        message(QStringLiteral("Ayarlar → Bağlantı bölümünde hesap sunucusunun HTTPS adresini gir."));
        return;
    }
    // There may be no identity object at all, or one whose actor id is still empty; both mean that
    // the login has not finished.
    EOSIdentity *who = account_identity();
    if (!who || who->actor_id.isEmpty()) {
        // Notes which request was waiting for the login: "account" for this one, "access" for
        // access_login().
        login_destination = QStringLiteral("account");
        message(QStringLiteral("Online kimliğin doğrulanıyor…"));
        return;
    }
    // The message depends on fetch() reporting that it started, so a refused request does not
    // announce a download.
    if (server_profile()->fetch(server_url, who)) message(QStringLiteral("Hesap bilgilerin getiriliyor…"));
}

void MainController::access_login() {
    // access_page() posts this call for the next event loop pass, and by then the player may have
    // left the page. A request already running is left to finish and is not started twice.
    if (router.screen() != Screen::ACCESS || server_profile()->busy) return;
    // Unlike in fetch_server_profile(), the destination is set before the identity is checked, so
    // it also applies when the fetch can start at once.
    login_destination = QStringLiteral("access");
    EOSIdentity *who = account_identity();
    if (!who || who->actor_id.isEmpty()) {
        message(QStringLiteral("Online kimliğin doğrulanıyor…"));
        return;
    }
    server_profile()->fetch(server_url, who);
}

// ---------------------------------------------------------------------------------------------------------
// Access page and code page

void MainController::access_page() {
    PageKit::Frame frame = router.show_frame(Screen::ACCESS, QStringLiteral("HESABINLA SAHAYA ÇIK"), QString(), [this] { leave_access(); });
    // The previous page's buttons are dropped before the new ones are made.
    // refresh_access_options() skips null buttons, so it cannot act on those of a page that has
    // been replaced.
    access_google = nullptr;
    access_email_button = nullptr;
    const QVariantMap account = current_profile();
    _access_heading(frame.page, account);
    _access_ways(frame.page);
    _access_other_ways(frame.page);
    // Sets the buttons from the options already held. When options() below brings new ones,
    // options_changed runs the same refresh again.
    refresh_access_options();
    if (release_checks_allowed()) {
        email_link()->options(server_url);
        // Put off until the page is complete and control is back in the event loop. Without a
        // record neither sign-in can start, so the page asks for it by itself.
        if (account.isEmpty()) QTimer::singleShot(0, this, [this] { access_login(); });
    }
}

// The access page's heading for its operation, and the account it is for (or the button that prepares one).
void MainController::_access_heading(QVBoxLayout *page, const QVariantMap &account) {
    // The keys are the values `access_operation` takes in this code. An operation without an entry
    // here gets the general heading "HESAP".
    static const QMap<QString, QString> HEADINGS{{QStringLiteral("link"), QStringLiteral("HESABINI KORU")},
                                                 {QStringLiteral("recover"), QStringLiteral("HESABINA GİRİŞ YAP")},
                                                 {QStringLiteral("delete"), QStringLiteral("HESABI SİL")},
                                                 {QStringLiteral("unlink"), QStringLiteral("E-POSTA BAĞLANTISI")}};
    QVBoxLayout *intro = PageKit::card(page);
    PageKit::label(intro, HEADINGS.value(access_operation, QStringLiteral("HESAP")), 24, AppStyle::GOLD)
        ->setObjectName(QStringLiteral("AccessHeading"));
    PageKit::label(intro,
                   QStringLiteral("Misafir olarak oynadığın profil, Saflaştırılmış Disk ve satın aldıkların yeni kayıt "
                                  "sırasında aynı hesapta kalır."),
                   17, MUTED);
    // Without a record there is no name to show, so its place is taken by a button that repeats
    // the fetch access_page() tries by itself.
    if (account.isEmpty()) {
        kit.button(intro, QStringLiteral("PROFİLİ HAZIRLA"), [this] { access_login(); })
            ->setObjectName(QStringLiteral("AccessPrepare"));
    } else {
        PageKit::label(intro, username_of(account), 30, AppStyle::GOLD)->setObjectName(QStringLiteral("AccessUsername"));
    }
}

// The two ways in: Google, and a one-time code sent to an e-mail address.
void MainController::_access_ways(QVBoxLayout *page) {
    QHBoxLayout *ways = PageKit::row(page);
    QVBoxLayout *google_side = PageKit::card(ways);
    PageKit::label(google_side, QStringLiteral("GOOGLE"), 20, AppStyle::GOLD);
    access_google = kit.button(google_side, QStringLiteral("Google ile devam et"), [this] {
        // Without a record the press only fetches it, and the player has to press again for
        // Google. The e-mail button below works the same way.
        if (current_profile().isEmpty()) {
            access_login();
        } else {
            // `access_operation` is read when the button is pressed, not when it is built, so the
            // press follows the operation current at that moment.
            begin_google(access_operation);
        }
    });
    access_google->setObjectName(QStringLiteral("AccessGoogle"));
    QVBoxLayout *email_side = PageKit::card(ways);
    PageKit::label(email_side, QStringLiteral("E-POSTA"), 20, AppStyle::GOLD);
    QLineEdit *address = PageKit::edit(email_side, QStringLiteral("E-posta adresin"));
    address->setObjectName(QStringLiteral("AccessEmail"));
    address->setMaxLength(EMAIL_MAX);
    // These hints only shape the on-screen keyboard; they do not check what is typed.
    address->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    // Kept in a member so that the send button can read the text at the moment it is pressed.
    access_email = address;
    access_email_button = kit.button(email_side, QStringLiteral("DOĞRULAMA KODU GÖNDER"), [this] {
        if (current_profile().isEmpty()) {
            access_login();
            return;
        }
        if (!access_email) return;
        // A successful start leads on through code_sent to email_code_page(). The operation goes
        // along with it, and the code page later reads it back from the link as `action`.
        email_link()->start(server_url, account_identity(), access_email->text(), access_operation);
    });
    access_email_button->setObjectName(QStringLiteral("AccessSendCode"));
    PageKit::label(email_side, QStringLiteral("Parola yerine e-postana gelen tek kullanımlık kodla doğrula."), 16, MUTED);
}

// The ways past it: on as a guest, this profile or the account already made, and the legal texts.
void MainController::_access_other_ways(QVBoxLayout *page) {
    QHBoxLayout *others = PageKit::row(page);
    kit.button(others, QStringLiteral("MİSAFİR OLARAK DEVAM ET"), [this] { enter_as_guest(); })
        ->setObjectName(QStringLiteral("AccessGuest"));
    // The page offers the way to the opposite operation: while recovering, back to linking this
    // profile; in the other operations, over to recovering an existing account. Recovering asks
    // first because the guest profile's items are not merged.
    if (access_operation == u"recover") {
        kit.button(others, QStringLiteral("BU PROFİLİ KAYDET"), [this] {
               access_page_for(QStringLiteral("link"));
           })->setObjectName(QStringLiteral("AccessKeepProfile"));
    } else {
        kit.button(others, QStringLiteral("MEVCUT HESABIMA GİRİŞ"), [this] {
               // The open question is found by its object name under the page, so pressing the
               // button again does not stack a second box. The name here must stay the same as the
               // one given to confirmation().
               if (!router.page() || router.page()->findChild<QMessageBox *>(QStringLiteral("AccessRecoverConfirmation"))) return;
               confirmation(router.page(), QStringLiteral("AccessRecoverConfirmation"), QStringLiteral("Mevcut hesabına giriş"),
                            QStringLiteral("Kayıtlı profilin bu cihazda açılacak. Bu cihazdaki misafir profilinin "
                                           "Saflaştırılmış Disk ve ürünleri onunla birleştirilmez."),
                            QStringLiteral("HESABIMI AÇ"), [this] {
                                // The answer comes later, so the operation is switched only if the
                                // access screen is still the one showing.
                                if (router.screen() != Screen::ACCESS) return;
                                access_page_for(QStringLiteral("recover"));
                            });
           })->setObjectName(QStringLiteral("AccessExistingAccount"));
    }
    QHBoxLayout *legal = PageKit::row(page);
    kit.button(legal, QStringLiteral("Kullanıcı Sözleşmesi"), [this] { LegalNotice::show_on(router.page(), false); })
        ->setObjectName(QStringLiteral("AccessTerms"));
    kit.button(legal, QStringLiteral("KVKK Aydınlatma Metni"), [this] { LegalNotice::show_on(router.page(), true); })
        ->setObjectName(QStringLiteral("AccessPrivacy"));
}

void MainController::refresh_access_options() {
    // The state signals of both links arrive on whatever screen is open. Elsewhere there are no
    // access buttons to update.
    if (router.screen() != Screen::ACCESS) return;
    EmailLink *mail = email_link();
    GoogleLink *sign_in = google_link();
    // One running operation blocks both ways in, so an e-mail code and a Google sign-in cannot be
    // started side by side from this page.
    const bool busy = mail->busy || sign_in->busy;
    // The options count only once they came from this server.
    const bool current = mail->methods_origin == server_url;
    const bool offers_google = current && mail->methods.value(QStringLiteral("google")).toBool();
    const bool offers_email = current && mail->methods.value(QStringLiteral("email")).toBool();
    if (access_google) {
        // Google serves linking and recovering on this page. For example, with "delete" as the
        // operation and both methods offered, the e-mail button is enabled and this one stays
        // disabled.
        access_google->setEnabled(!busy && offers_google && sign_in->available() &&
                                  (access_operation == u"link" || access_operation == u"recover"));
        // The tooltip explains just one cause, that the server does not offer Google. A button
        // disabled by a running operation or by the operation itself has no tooltip.
        access_google->setToolTip(offers_google ? QString() : QStringLiteral("Google girişi henüz aktif değil."));
    }
    if (access_email_button) {
        access_email_button->setEnabled(!busy && offers_email);
        access_email_button->setToolTip(offers_email ? QString() : QStringLiteral("E-posta girişi henüz aktif değil."));
    }
    // Deferred by one event loop pass, so the sign-in does not start inside the link signal or
    // page build that called this refresh.
    if (welcome_google_pending) QTimer::singleShot(0, this, &MainController::maybe_start_welcome_google);
}

void MainController::email_code_page() {
    // A code that was sent after the player left the access screen is given up: the operation is
    // cancelled instead of pulling the player back.
    if (router.screen() != Screen::ACCESS) {
        email_link()->cancel();
        return;
    }
    // The code page keeps the access page's screen.
    PageKit::Frame frame = router.show_frame(Screen::ACCESS, QStringLiteral("E-POSTANI DOĞRULA"), QString(), [this] { access_page(); });
    PageKit::label(frame.page, QStringLiteral("Gönderdiğimiz 8 haneli kodu gir. Kod 5 dakika geçerlidir."), 19);
    QLineEdit *code = PageKit::edit(frame.page, QStringLiteral("Doğrulama kodu"));
    code->setObjectName(QStringLiteral("AccessCode"));
    code->setMaxLength(CODE_MAX);
    code->setInputMethodHints(Qt::ImhDigitsOnly);
    access_code = code;
    // Taken from the link rather than from `access_operation`, so the button and the warning
    // describe the operation the code was actually requested for.
    const bool deleting = email->action == u"delete";
    QPushButton *verify = kit.button(frame.page, deleting ? QStringLiteral("HESABI SİL") : QStringLiteral("DOĞRULA"), [this] {
        // Spaces around a pasted code are removed before it is checked.
        if (access_code) email_link()->verify(access_code->text().trimmed());
    });
    verify->setObjectName(QStringLiteral("AccessVerify"));
    PageKit::primary_action(verify);
    if (deleting) {
        PageKit::label(frame.page, QStringLiteral("Bu işlem hesabı ve sunucudaki satın almaları kalıcı olarak siler."), 18, DANGER)
            ->setObjectName(QStringLiteral("AccessDeleteWarning"));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Account tab

void MainController::_profile_account(ProfileScreen *page, const QVariantMap &account) {
    QVBoxLayout *body = page->body();
    auto *section_holder = new QWidget;
    body->addWidget(section_holder);
    auto *holder = new QVBoxLayout(section_holder);
    holder->setContentsMargins(0, 0, 0, 0);
    // The rows below are added straight into the section's own layout. This relies on
    // RoomScreen::section() giving its widget a QVBoxLayout; with another layout type the cast
    // returns null.
    auto *section = qobject_cast<QVBoxLayout *>(RoomScreen::section(section_holder, QStringLiteral("HESABIN VE GÜVENLİK"))->layout());
    // Without a record the tab ends here, with the sign-in options and the fetch button. Links and
    // deletion need a provider, so they are not built.
    if (account.isEmpty()) {
        ProfileScreen::action(QStringLiteral("GİRİŞ SEÇENEKLERİ"), [this] { access_page(); }, section)
            ->setObjectName(QStringLiteral("AccountAccess"));
        line(section, QStringLiteral("Kayıtlı profilini aç veya oluştur."), 17, MUTED);
        _fetch_profile_button(section);
        return;
    }
    const QString provider = account.value(QStringLiteral("provider")).toString();
    const bool linked = account.value(QStringLiteral("linked")).toBool();
    line(section, username_of(account), 34, BoutiqueStyle::GOLD)->setObjectName(QStringLiteral("AccountName"));
    const QString provider_text = provider == u"google"      ? QStringLiteral("Google'a bağlı")
                                  : provider == u"email"     ? QStringLiteral("E-postaya bağlı")
                                  : provider == u"eos_guest" ? QStringLiteral("Bu cihazdaki misafir profil")
                                                             : QStringLiteral("Profil");
    line(section, provider_text, 18, MUTED)->setObjectName(QStringLiteral("AccountProvider"));
    ProfileScreen::action(QStringLiteral("GİRİŞ SEÇENEKLERİ  ›"), [this] { access_page(); }, section)
        ->setObjectName(QStringLiteral("AccountAccess"));
    line(section,
         QStringLiteral("Profilin güncellemelerde korunur. Uygulamayı kaldırmak veya verileri silmek misafir hesaba "
                        "erişimini kaybettirebilir."),
         16, MUTED);
    auto *row = new QHBoxLayout;
    section->addLayout(row);
    ProfileScreen::action(QStringLiteral("PROFİLİ YENİLE"), [this] { fetch_server_profile(); }, row)
        ->setObjectName(QStringLiteral("AccountRefresh"));
    ProfileScreen::action(QStringLiteral("EŞLEŞME KAYITLARIM  ›"), [this] {
        // The page is opened before the fetch. Building a page cancels running match record
        // requests, so in the other order the new request could be ended by its own page.
        server_results_page();
        fetch_server_results();
    }, row)->setObjectName(QStringLiteral("AccountMatches"));

    // Asked once and handed to both parts, so the link buttons and the delete button agree on
    // whether Google can be used on this device.
    const bool google_here = google_link()->available();
    _account_links(section, provider, linked, google_here);
    _account_deletion(body, provider, google_here);
}

// The sign-in's links: remove the e-mail, link or recover with Google, or unlink Google, as the provider allows.
void MainController::_account_links(QVBoxLayout *section, const QString &provider, bool linked, bool google_here) {
    // The order of the cases matters. E-mail comes first, so an e-mail account gets its own unlink
    // entry, which goes through the access page and a code, and not the Google one. A "google"
    // account on a device without Google falls through to the note at the end.
    if (provider == u"email") {
        ProfileScreen::action(QStringLiteral("E-POSTA BAĞLANTISINI KALDIR"), [this] {
            access_page_for(QStringLiteral("unlink"));
        }, section)->setObjectName(QStringLiteral("AccountEmailUnlink"));
    } else if (google_here && !linked) {
        ProfileScreen::action(QStringLiteral("GOOGLE'A BAĞLA"), [this] { begin_google(QStringLiteral("link")); }, section)
            ->setObjectName(QStringLiteral("AccountGoogleLink"));
        ProfileScreen::action(QStringLiteral("HESABIMI GERİ GETİR"), [this] { confirm_google_recovery(); }, section)
            ->setObjectName(QStringLiteral("AccountGoogleRecover"));
    } else if (google_here) {
        ProfileScreen::action(QStringLiteral("GOOGLE BAĞLANTISINI KALDIR"), [this] {
            confirm_account_action(QStringLiteral("unlink"));
        }, section)->setObjectName(QStringLiteral("AccountGoogleUnlink"));
    } else {
        line(section, QStringLiteral("Google bağlantısı bu cihazda kullanılamıyor."), 16, MUTED)
            ->setObjectName(QStringLiteral("AccountGoogleMissing"));
    }
}

// Deleting the account, apart under its warning; a Google account needs Google on this device for it.
void MainController::_account_deletion(QVBoxLayout *body, const QString &provider, bool google_here) {
    auto *danger_holder = new QWidget;
    body->addWidget(danger_holder);
    auto *danger_layout = new QVBoxLayout(danger_holder);
    danger_layout->setContentsMargins(0, 0, 0, 0);
    auto *danger = qobject_cast<QVBoxLayout *>(RoomScreen::section(danger_holder, QStringLiteral("HESAP İŞLEMLERİ"), DANGER)->layout());
    line(danger, QStringLiteral("Hesap silme geri alınamaz. Onay ekranında tekrar doğrulanır."), 16, MUTED);
    QPushButton *remove = ProfileScreen::action(QStringLiteral("HESABIMI SİL"), [this, provider] {
        // An e-mail account confirms its deletion with a code on the access page. Other providers
        // use the dialog, which then chooses between Google and a direct request.
        if (provider == u"email") {
            access_page_for(QStringLiteral("delete"));
        } else {
            confirm_account_action(QStringLiteral("delete"));
        }
    }, danger);
    remove->setObjectName(QStringLiteral("AccountDelete"));
    // A "google" account without Google here cannot confirm the deletion, so the button is
    // disabled. An "eos_guest" account in the same situation keeps it enabled, since an unlinked
    // record is deleted without Google.
    remove->setEnabled(!(provider == u"google" && !google_here));
}

// ---------------------------------------------------------------------------------------------------------
// Google operations, recovery and confirmations

bool MainController::queue_busy() const {
    // Waiting for a room counts as busy just like searching, for both the ordinary and the ranked
    // queue. Without a `road` there is no search and the result is false.
    return road && (road->queue.active() || road->queue.awaiting_room() || road->ranked.active() || road->ranked.awaiting_room());
}

void MainController::begin_google(const QString &operation, const QVariantMap &expected) {
    // A sign-in can change the identity's account and name, so it is refused while a match search
    // is under way.
    if (queue_busy()) {
        message(QString::fromUtf8(CANCEL_SEARCH));
        return;
    }
    if (router.screen() != Screen::PROFILE && router.screen() != Screen::ACCESS) return;
    // A record request still running is ended before the Google operation starts. `expected` is
    // filled in by confirm_account_action(); the other callers here leave it at its default.
    server_profile()->cancel();
    if (google_link()->start(server_url, account_identity(), operation, expected)) {
        message(QStringLiteral("Google hesabı seçimi hazırlanıyor…"));
    }
}

void MainController::offer_google_recovery() {
    if ((router.screen() != Screen::PROFILE && router.screen() != Screen::ACCESS) || !router.page()) return;
    // The question is not asked a second time while one is still found under this controller.
    if (findChild<QMessageBox *>(QStringLiteral("GoogleAccountRecovery"))) return;
    confirmation(router.page(), QStringLiteral("GoogleAccountRecovery"), QStringLiteral("Kayıtlı hesabın bulundu"),
                 QStringLiteral("Bu Google hesabına bağlı Kovrat profilini bu cihazda açmak ister misin?\n"
                                "Mevcut misafir profilinin Saflaştırılmış Disk ve ürünleri bu hesapla otomatik birleştirilmez."),
                 QStringLiteral("HESABIMI AÇ"), [this] {
                     // The access page is opened first, which makes "recover" the current
                     // operation. Google starts in the next event loop pass, because building a
                     // page cancels a Google operation that is busy.
                     access_page_for(QStringLiteral("recover"));
                     QTimer::singleShot(0, this, [this] { begin_google(QStringLiteral("recover")); });
                 });
}

void MainController::confirm_google_recovery() {
    // Just the page is checked here; begin_google() checks the screen and the queue again once the
    // player has agreed.
    if (!router.page()) return;
    confirmation(router.page(), QStringLiteral("GoogleRecoveryConfirmation"), QStringLiteral("Google hesabını geri getir"),
                 QStringLiteral("Google hesabına bağlı Kovrat profilin bu cihazda açılacak. Misafir profilindeki ürünler "
                                "onunla birleştirilmez. Diğer cihazlarındaki hesap bağlantın korunur."),
                 QStringLiteral("HESABIMI AÇ"), [this] { begin_google(QStringLiteral("recover")); });
}

void MainController::confirm_account_action(const QString &operation) {
    if (router.screen() != Screen::PROFILE || (operation != u"unlink" && operation != u"delete")) return;
    if (server_profile()->busy || google_link()->busy || !router.page()) return;
    // The record, identity and server are copied now, because the dialog stays open while replies
    // can still arrive. The copies are what the answer is compared with.
    const QVariantMap expected = current_profile();
    if (expected.isEmpty()) return;
    const QString actor = account_actor();
    const QString origin = server_url;
    auto *dialog = new AccountActionDialog(operation, router.page());
    connect(dialog, &AccountActionDialog::confirmed, this, [this, operation, expected, actor, origin] {
        // The step applies only to the account, identity and server it was confirmed for.
        if (router.screen() != Screen::PROFILE || account_actor() != actor || server_url != origin || current_profile() != expected) {
            message(QStringLiteral("Profil veya oturum değişti; işlemi yeniden başlat."));
            return;
        }
        // A linked account goes through Google for both steps and takes the confirmed record
        // along. An unlinked one can only be deleted, directly on the server; "unlink" does
        // nothing for it.
        if (expected.value(QStringLiteral("linked")).toBool()) {
            begin_google(operation, expected);
        } else if (operation == u"delete" && server_profile()->delete_profile(server_url, account_identity(), expected)) {
            message(QStringLiteral("Sunucu hesabın siliniyor…"));
        }
    });
    dialog->open();
}

// ---------------------------------------------------------------------------------------------------------
// Completions and deletion

// Forgets on this device everything that belonged to the account that is no longer this device's: the cached
// record and its marks, the wallet, the social view with the notifications' seen marks, the own card, the
// unsaved edits and the online match records.
void MainController::_forget_account(bool record_too) {
    // `record_too` is false after a sign-in, when the newly adopted record must survive, and true
    // after a deletion. Services that were never created are skipped.
    if (wallet) wallet->clear();
    // The notifications and the social view were the previous account's; a deleted account's seen marks go too.
    clear_notifications(record_too);
    if (cards) {
        // The card is cleared together with the identity and server it was fetched for, so an
        // empty card is not left marked as belonging to someone.
        cards->own.clear();
        cards->actor.clear();
        cards->origin.clear();
    }
    profile_draft.clear();
    profile_save_pending = false;
    if (results) results->clear();
    if (record_too && profiles) {
        // The record goes together with its actor and origin marks, which say whose it is and
        // where it came from.
        profiles->profile.clear();
        profiles->profile_actor.clear();
        profiles->profile_origin.clear();
    }
}

void MainController::_email_completed(const QVariantMap &values) {
    // A reply is dropped when the player has left the access screen, or when the identity or the
    // server is no longer the one the code was requested for.
    if (router.screen() != Screen::ACCESS || email->actor != account_actor() || email->origin != server_url) return;
    // Adopting comes before forgetting: if the record is refused, the existing data stays as it
    // was. Passing false below then keeps the record just adopted.
    if (!server_profile()->adopt(values, account_identity(), server_url)) return;
    _forget_account(false);
    const QString username = username_of(values);
    if (!username.isEmpty()) accept_display_name(username);
    // During the first welcome the player continues from there instead of landing on the profile
    // page. The wallet was cleared a few lines above, so each way out of this method asks for it
    // again.
    if (welcome_required) {
        finish_welcome();
        refresh_wallet();
        message(QStringLiteral("E-posta hesabın doğrulandı."));
        return;
    }
    // With "linked" true and no username the player goes to the home page. With a username, or
    // with "linked" false, the account tab opens instead.
    if (username.isEmpty() && values.value(QStringLiteral("linked")).toBool()) {
        menu();
        refresh_wallet();
        message(QStringLiteral("E-posta ile giriş yapıldı."));
        return;
    }
    profile_tab = QStringLiteral("account");
    profile_page();
    refresh_wallet();
    message(QStringLiteral("Hesabın doğrulandı. Profilin ve satın almaların korundu."));
}

void MainController::_google_completed(const QVariantMap &values) {
    // The match records are cleared before the checks, so they go even when the rest of the reply
    // is dropped.
    if (results) results->clear();
    if ((router.screen() != Screen::PROFILE && router.screen() != Screen::ACCESS) || google->actor != account_actor() || google->origin != server_url) {
        return;
    }
    if (!server_profile()->adopt(values, account_identity(), server_url)) return;
    _forget_account(false);
    const QString username = username_of(values);
    if (!username.isEmpty()) {
        accept_display_name(username);
        // The lobby takes the name from the preferences after accept_display_name() has run, so it
        // shows the accepted form and not the raw value of the reply.
        if (road) road->lobby.display_name = prefs.nickname;
    }
    if (welcome_required) {
        finish_welcome();
        refresh_wallet();
        message(QStringLiteral("Google ile giriş yapıldı."));
        return;
    }
    // Unlinking is kept apart because it also ends with a record but is not a sign-in. For
    // example, an empty username after "link" leads to the home page, while after "unlink" it
    // leads to the "edit" tab with the request to choose a name. With a username both open
    // "overview", with different messages.
    const bool unlinked = google->action == u"unlink";
    if (username.isEmpty() && !unlinked) {
        menu();
        refresh_wallet();
        message(QStringLiteral("Google ile giriş yapıldı."));
        return;
    }
    profile_tab = username.isEmpty() ? QStringLiteral("edit") : QStringLiteral("overview");
    profile_page();
    refresh_wallet();
    if (username.isEmpty()) {
        message(QStringLiteral("Kullanıcı adını seçerek profilini tamamla."));
    } else if (unlinked) {
        message(QStringLiteral("Google bağlantısı kaldırıldı; bu cihazdaki profilin korundu."));
    } else {
        message(QStringLiteral("Hoş geldin, %1.").arg(prefs.nickname));
    }
}

void MainController::_account_deleted() {
    // Forgetting comes before the screen check, so the deleted account's data leaves this device
    // even when another page is open or the game is exiting. The check below only decides whether
    // a page is rebuilt.
    _forget_account(true);
    if ((router.screen() != Screen::PROFILE && router.screen() != Screen::ACCESS) || exiting) return;
    // The operation may still be "delete" from the access page. Resetting it makes the rebuilt
    // page offer linking for the next profile instead of another deletion.
    access_operation = QStringLiteral("link");
    if (router.screen() == Screen::ACCESS) {
        access_page();
    } else {
        profile_page();
    }
    message(QStringLiteral("Sunucu hesabın silindi. Bu cihazdaki maç geçmişi korunur; yeniden getirirsen yeni misafir "
                           "profil açılır."));
}

}  // namespace kovrat
