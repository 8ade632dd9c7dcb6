#pragma once

#include <QString>

namespace kovrat {

// Upper case for the Turkish texts this program shows. QString::toUpper follows the general Unicode mapping, in
// which the small dotted i becomes the plain capital I; Turkish pairs i with İ and ı with I, so a caption such as
// "Klasik Stadyum" must read "KLASİK STADYUM". Every other character takes the general mapping.
class TurkishCase {
public:
    static QString upper(const QString &text);
};

}  // namespace kovrat
