/*
 * Resolves avatar ids to labels and pictures from two sources: packaged portraits and disc
 * textures. Both lookups try the portraits first, by position in parallel lists, and turn to the
 * disc data only when the id is not among them. Unknown ids are tolerated, giving a default label
 * and a null image.
 */
#include "kit/ui/profile_avatars.h"

#include "core/catalog/cosmetic_catalog.h"
#include "engine/scene/texture.h"
#include "kit/stadium/disc_cosmetics.h"
#include "kit/ui/packaged_image.h"

namespace kovrat {

// This list and the two after it are matched by index: "avatar_viper" is at 2, so its label and
// "viper.svg" must be at 2 as well. An entry added, removed or moved in one needs the same change
// in the others.
const QStringList ProfileAvatars::ORIGINALS{"avatar_lion",   "avatar_wolf",  "avatar_viper",
                                            "avatar_raptor", "avatar_orbit", "avatar_keeper",
                                            "avatar_shark",  "avatar_samurai", "avatar_falcon"};
const QStringList ProfileAvatars::ORIGINAL_LABELS{"Altın Aslan",     "Buz Kurdu",    "Zırhlı Engerek",
                                                  "Kızıl Akıncı",    "Yörünge Pilotu", "Altın Kaleci",
                                                  "Neon Köpekbalığı", "Kızıl Samuray", "Zümrüt Şahin"};
const QStringList ProfileAvatars::ORIGINAL_FILES{"lion.svg",   "wolf.svg",  "viper.svg",   "raptor.svg", "orbit.svg",
                                                 "keeper.svg", "shark.svg", "samurai.svg", "falcon.svg"};
const QStringList ProfileAvatars::CLASSIC{"nova", "aurora", "royal", "carbon", "turkey", "japan", "brazil", "argentina"};

QStringList ProfileAvatars::choices() {
    return ORIGINALS + CLASSIC;
}

// Disc ids are checked against the texture table rather than CLASSIC, so an id can be valid
// without being offered by choices().
bool ProfileAvatars::valid(const QString &id) {
    return ORIGINALS.contains(id) || DiscCosmetics::TEXTURES.contains(id);
}

QString ProfileAvatars::label_for(const RemoteMarket &market, const QString &id) {
    const qsizetype portrait = ORIGINALS.indexOf(id);
    if (portrait >= 0) {
        return ORIGINAL_LABELS[portrait];
    }
    const CosmeticCatalog catalog(market);
    const QStringList ids = catalog.style_ids(QStringLiteral("disk"));
    const QStringList labels = catalog.style_labels(QStringLiteral("disk"));
    const qsizetype disc = ids.indexOf(id);
    // Ids and labels come from separate lists, so the index is also checked against the labels
    // before use.
    if (disc >= 0 && disc < labels.size()) {
        return labels[disc];
    }
    return QStringLiteral("Nova");
}

QImage ProfileAvatars::texture_for(const RemoteMarket &market, const QString &id) {
    const qsizetype portrait = ORIGINALS.indexOf(id);
    if (portrait >= 0) {
        return PackagedImage::load(QStringLiteral("assets/ui/profile-avatars/") + ORIGINAL_FILES[portrait]);
    }
    if (DiscCosmetics::TEXTURES.contains(id)) {
        const std::shared_ptr<Texture> face = DiscCosmetics::texture(market, id);
        // A texture that could not be obtained gives a null image, the same result as an unknown
        // id, so callers have one case to handle.
        return face != nullptr ? face->image() : QImage();
    }
    return {};
}

}  // namespace kovrat
