// The shop shelves' buttons: a boost card or a rename card goes to the purchase review, a bonus card to a
// plain confirmation, and an owned rename card to the name dialog over the profile's overview.
#include "pages/shop_activity_page.h"
#include "shell/main_controller.h"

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

}  // namespace kovrat
