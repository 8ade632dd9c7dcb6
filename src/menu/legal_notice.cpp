/*
 * Holds two long Turkish texts and shows one of them in a modal reading dialog. Both texts are
 * assembled once, during static initialisation, from lists of string literals, so document() may
 * rely only on constants. show_on() picks a text, builds the widgets around it, takes its size
 * from dialog_width() and dialog_height() and centres itself on the parent's window. The only
 * state that links one call to the next is the dialog's object name: it marks an open dialog and
 * is cleared as soon as the dialog finishes.
 */
#include "menu/legal_notice.h"

#include "core/base/build_settings.h"
#include "menu/menu_style.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace kovrat {

namespace {

// Joins lines with CR LF, the texts' line ending, and puts the configured contact address in place of {contact}.
QString document(std::initializer_list<const char *> lines) {
    // An empty literal becomes a blank line: "a", "", "b" gives a, CR LF, CR LF, b. No line ending
    // follows the last line.
    QStringList joined;
    // The literals hold Turkish letters that take several bytes, so they are decoded as UTF-8
    // before joining.
    for (const char *line : lines) joined.append(QString::fromUtf8(line));
    // The replacement runs on the joined text, so it reaches every {contact} in it; a text without
    // the marker passes through unchanged.
    return joined.join(QStringLiteral("\r\n"))
        .replace(QStringLiteral("{contact}"), QString::fromUtf8(build_settings::CONTACT_ADDRESS));
}

// Upper limits: on a large window the dialog stops growing at this size.
constexpr int WIDTH = 740;
constexpr int HEIGHT = 540;
// Taken off once per direction, not once per side: the centred dialog leaves 32 px free at each
// edge.
constexpr int EDGE = 64;

}  // namespace

// Commas separate the lines. Literals that follow each other without a comma are one long line, so
// a comma lost between two entries merges two paragraphs without any compile error.
const QString LegalNotice::TERMS = document({
    "Kovrat Kullanıcı Sözleşmesi · Test sürümü taslağı",
    "",
    "Hizmet ve iletişim",
    "Kovrat, oyuncuların küçük bir sahada disk kontrol ederek takım halinde gol aradığı çevrimiçi bir futbol "
    "oyunudur. Oyun Kovrat geliştirme ekibi tarafından geliştirilir ve işletilir.",
    "Sorularını, önerilerini ve taleplerini {contact} adresine yazabilirsin.",
    "",
    "Hesap ve kullanıcı adı",
    "Oyuna misafir olarak başlayabilir, dilediğinde misafir hesabını e-posta veya Google hesabına bağlayabilirsin.",
    "Kullanıcı adın 2 ila 24 karakter olmalı; başkasını taklit eden, hakaret, nefret söylemi veya reklam içeren adlar "
    "kullanılamaz ve değiştirilebilir.",
    "Bağlanmamış bir misafir hesabı yalnızca bu cihazda durur: cihazın verileri silinirse misafir hesabı ve ilerlemesi "
    "geri getirilemez.",
    "",
    "Oyun, sohbet ve adil rekabet",
    "Hile, açık istismarı, maçları bilerek bırakma, başka oyuncuları taciz etme ve sohbette hakaret yasaktır.",
    "Oyun içindeki engelleme ve bildirme araçlarıyla rahatsız edici oyuncuları engelleyebilir ve bize "
    "bildirebilirsin.",
    "Kurallara aykırı davranışlarda hesabın geçici veya kalıcı olarak kısıtlanabilir; kısıtlamanın yeniden "
    "incelenmesini destek adresine yazarak isteyebilirsin.",
    "Eşleşmede yeterli oyuncu bulunamadığında maçlara botlar katılabilir.",
    "",
    "Market",
    "Oyundaki sanal para birimlerinin nakit değeri yoktur; paraya çevrilemez ve hesaplar arasında aktarılamaz.",
    "Marketteki ürünler yalnızca görünümü değiştiren kozmetiklerdir ve oyunda üstünlük sağlamaz.",
    "Her ürünün fiyatı ve sahiplik koşulları satın alma ekranında gösterilir.",
    "",
    "Güncellemeler",
    "İlk açılışta içerik ve market güncellemeleri bağlantı durumuna göre sonraya bırakılabilir.",
    "Sunucuyla uyumsuz sürümlerde oyun seni güncellemeye yönlendirir; güncellemeden çevrimiçi oynanamaz.",
    "Oyun Android 11 veya daha yeni bir sürüm gerektirir.",
    "",
    "Test sürümü ve hesabı kapatma",
    "Bu bir test sürümüdür: özellikler, dengeler ve içerikler test boyunca değişebilir.",
    "Hesabını profil sayfasındaki hesap sekmesinden silebilirsin; silme işlemi hesabını, ilerlemeni ve satın "
    "aldığın ürünleri sona erdirir.",
    "Yerel maç geçmişi cihazında kalabilir; uygulamanın verilerini silerek onu da kaldırabilirsin.",
    "Bu sözleşme, tüketici olarak yasalardan doğan haklarını sınırlamaz.",
});

// Built by the same rules as TERMS: one list entry per paragraph, with {contact} filled in by
// document().
const QString LegalNotice::PRIVACY = document({
    "Kovrat Kişisel Verilerin İşlenmesine İlişkin Aydınlatma Metni · Test sürümü taslağı",
    "",
    "Veri sorumlusu ve iletişim",
    "Kişisel verilerin, veri sorumlusu sıfatıyla Kovrat geliştirme ekibi tarafından işlenir.",
    "Başvuruların için ilk iletişim adresi {contact} adresidir.",
    "",
    "Toplanan veriler ve işleme amaçları",
    "Hesap kimliğin, oturum açma bilgilerin, kullanıcı adın, profil bilgilerin ve bağladığın sağlayıcının "
    "kimlik bilgisi; hesabını oluşturmak, korumak ve oyunu sana sunmak için işlenir.",
    "E-posta adresin yalnızca tek kullanımlık giriş kodlarını göndermek için kullanılır.",
    "Maç, arkadaşlık, oda, yaptırım ve market kayıtların; oyunun işleyişi, adil rekabet ve satın alımların "
    "yönetimi için saklanır.",
    "",
    "Sohbet mesajların ve sesli sohbet verilerin yalnızca iletilmek ve şikâyetleri incelemek için işlenir. "
    "Bağlantı ve oyun tanı bilgileri hataları bulmak için toplanır. Maç tanı verilerinin paylaşılması varsayılan "
    "olarak kapalıdır; açtığında ölçümler gönderilene kadar cihazında bekler, kapattığında gönderim durur ve "
    "bekleyen kayıtlar silinir.",
    "",
    "Verilerin toplanması ve hukuki sebepler",
    "Veriler uygulama ve oyun sunucusu aracılığıyla elektronik ortamda toplanır.",
    "Veriler, 6698 sayılı Kanun'un 5. maddesindeki sözleşmenin kurulması ve ifası, hukuki yükümlülüğün yerine "
    "getirilmesi ve meşru menfaat hukuki sebeplerine dayanılarak işlenir.",
    "",
    "Alıcılar ve aktarım",
    "Kullanıcı adın, profilin ve maç sonuçların diğer oyunculara görünür.",
    "Veriler; kimlik doğrulama, barındırma, e-posta gönderimi ve sesli sohbet hizmeti veren tedarikçilerle, "
    "yalnızca bu hizmetler için paylaşılır.",
    "Google ile giriş ve Epic Online Services kullanıldığında ilgili veriler bu hizmetlere iletilir; bu hizmetlerin "
    "sunucuları yurt dışında bulunabileceğinden veriler yurt dışına aktarılabilir.",
    "",
    "Hakların",
    "Kanun'un 11. maddesi uyarınca verilerinin işlenip işlenmediğini öğrenme, bilgi isteme, düzeltilmesini veya "
    "silinmesini isteme, itiraz etme ve zararının giderilmesini isteme haklarına sahipsin.",
    "Bu metin kapsamındaki işlemler için ayrıca açık rıza istenmez.",
});

// The limit takes over at 804 px: a 1280 px window gives 740, an 800 px window gives 736.
int LegalNotice::dialog_width(int visible_width) { return std::min(WIDTH, visible_width - EDGE); }

// The limit takes over at 604 px: a 720 px window gives 540, a 600 px window gives 536.
int LegalNotice::dialog_height(int visible_height) { return std::min(HEIGHT, visible_height - EDGE); }

// Returns at once after showing the dialog. From then on Qt's parent link owns it, and its own
// signals take it down.
void LegalNotice::show_on(QWidget *parent, bool privacy) {
    // The parent owns the dialog and supplies the window it is measured against, so nothing can be
    // shown without one.
    if (!parent) return;
    const QString name = QString::fromUtf8(DIALOG_NAME);
    // The dialog is made as a direct child of the parent, so a search one level deep finds it. A
    // dialog opened over another widget is not seen here.
    for (QDialog *open : parent->findChildren<QDialog *>(name, Qt::FindDirectChildrenOnly)) {
        if (open->isVisible()) return;  // one legal dialog per parent at a time
    }
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(privacy ? QStringLiteral("KVKK Aydınlatma Metni") : QStringLiteral("Kullanıcı Sözleşmesi"));
    dialog->setModal(true);
    // The dialog is heap-allocated and no pointer to it is kept, so finishing it has to delete it;
    // otherwise each showing would leave one more hidden child on the parent.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setStyleSheet(
        QStringLiteral("QDialog { background: #0d1724; border: 1px solid %1; }").arg(MenuStyle::css(MenuStyle::GOLD)));
    auto *column = new QVBoxLayout(dialog);
    MenuStyle::label(dialog->windowTitle(), dialog, 28, MenuStyle::GOLD, true);

    auto *reader = new QTextBrowser(dialog);
    reader->setObjectName(QStringLiteral("LegalDocument"));
    // The text is only read and copied here, so the browser must not navigate anywhere by itself.
    reader->setOpenLinks(false);
    reader->setFont(MenuStyle::body_font(20));
    // Set as plain text, so characters such as < or & appear as written. Each line of the document
    // becomes a text block of its own.
    reader->setPlainText(privacy ? PRIVACY : TERMS);
    // Selecting and copying are allowed by mouse and keyboard. Without an editing flag the text
    // stays read-only.
    reader->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    reader->setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; color: %1; border: none; }")
                              .arg(MenuStyle::css(MenuStyle::TEXT)));
    // Five pixels of extra spacing between lines.
    QTextCursor cursor(reader->document());
    // A block format reaches only the blocks in the cursor's selection, so the whole document is
    // selected. This has to follow setPlainText(), which creates the blocks.
    cursor.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(5, QTextBlockFormat::LineDistanceHeight);
    // Merging changes only the line height and leaves the other block properties as they are.
    cursor.mergeBlockFormat(spacing);
    // The stretch of 1 gives the reader the height left over by the title and the button row.
    column->addWidget(reader, 1);

    auto *buttons = new QDialogButtonBox(dialog);
    // The accept role makes a click emit accepted(), which the connection below turns into
    // QDialog::accept().
    QPushButton *close = buttons->addButton(QStringLiteral("KAPAT"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("LegalClose"));
    close->setMinimumSize(160, 48);
    MenuStyle::button(close, true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    column->addWidget(buttons);
    // Confirming, closing or cancelling frees the dialog; it stops counting as open at once.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] { dialog->setObjectName(QString()); });

    // Measured on the top-level window and not on the parent, which may be a small widget inside
    // it.
    const QWidget *window = parent->window();
    const QSize size(dialog_width(window->width()), dialog_height(window->height()));
    dialog->resize(size);
    // The dialog is a window of its own, so move() expects global coordinates. Half the size is
    // then taken off to turn the centre into the top left corner.
    const QPoint centre = window->mapToGlobal(window->rect().center());
    dialog->move(centre - QPoint(size.width() / 2, size.height() / 2));
    // Uses show() and not exec(), so no nested event loop runs; setModal() above is what blocks
    // input to the window behind.
    dialog->show();
}

}  // namespace kovrat
