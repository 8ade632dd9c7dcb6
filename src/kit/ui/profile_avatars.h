#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace kovrat {

class RemoteMarket;

// The avatars a profile picture can show: nine painted portraits, and the faces of the built-in disc skins.
// Stateless.
class ProfileAvatars {
public:
    static const QStringList ORIGINALS;
    static const QStringList ORIGINAL_LABELS;
    static const QStringList ORIGINAL_FILES;  // under assets/ui/profile-avatars
    static const QStringList CLASSIC;

    // The nine portraits, then the eight classic discs: what a player may pick.
    static QStringList choices();
    // A portrait, or any built-in disc face (so "germany" is valid though it is not offered).
    static bool valid(const QString &id);
    // The portrait's label, else the disc's display label, else "Nova".
    static QString label_for(const RemoteMarket &market, const QString &id);
    // The portrait image, else the built-in disc face, else a null image.
    static QImage texture_for(const RemoteMarket &market, const QString &id);
};

}  // namespace kovrat
