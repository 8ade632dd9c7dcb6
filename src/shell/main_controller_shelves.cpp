// The shop shelves' buttons: a boost card or a rename card goes to the purchase review, a bonus card to a
// plain confirmation, and an owned rename card to the name dialog over the profile's overview. And the guide
// chest: claimed without a page, and marked as received in the settings file once the server has granted it.
#include "online/identity/eos_identity.h"
#include "pages/shop_activity_page.h"
#include "shell/main_controller.h"
#include "shell/quick_match_road.h"

namespace kovrat {

void MainController::wire_shop_shelves(ShopActivityPage *page) {
    connect(page, &ShopActivityPage::extra_requested, this,
            [this](const QString &title, const QString &text, const QVariantMap &operation, const QVariantMap &retail) {
                confirm_shop_extra(title, text, operation, current_account(), retail);
            });
    connect(page, &ShopActivityPage::confirm_requested, this,
            [this](const QString &title, const QString &text, const QVariantMap &operation) {
                confirm_shop_extra(title, text, operation, current_account());
            });
    connect(page, &ShopActivityPage::rename_requested, this, [this] {
        profile_tab = QStringLiteral("overview");
        profile_page();
        open_profile_name_dialog();
    });
}

bool MainController::guide_chest_pending(const QString &owner) const {
    ConfigDocument cfg;
    if (!settings_file.load(cfg)) return false;
    const QString onboarding = QString::fromLatin1(SettingsFile::ONBOARDING);
    if (cfg.value(onboarding, QStringLiteral("chest_pending")) != QVariant(true)) return false;
    const QString holder = cfg.value(onboarding, QStringLiteral("chest_account")).toString();
    return holder.isEmpty() || holder == owner;
}

void MainController::claim_guide_chest(const QString &owner) {
    if (guide_reward_in_flight || owner.isEmpty()) return;
    EOSIdentity *identity = road ? road->account_identity() : nullptr;
    if (!identity || identity->copy_connect_token().isEmpty() || !guide_chest_pending(owner)) return;
    guide_reward_in_flight = true;
    request_shop_activity({{"guide_reward", true}}, owner, false);
}

// Any valid reply that counts the account's chests shows the grant went through (the server grants the guide
// chest once per account, so a repeated claim only reads the stock); one without the count leaves the chest
// pending for the next try.
void MainController::note_guide_reward(const QVariantMap &reply, const QString &owner) {
    if (!reply.contains(QStringLiteral("chests"))) return;
    settings_file.update([&](ConfigDocument &cfg) {
        const QString onboarding = QString::fromLatin1(SettingsFile::ONBOARDING);
        cfg.set_value(onboarding, QStringLiteral("chest_pending"), false);
        cfg.set_value(onboarding, QStringLiteral("chest_claimed_account"), owner);
    });
}

}  // namespace kovrat
