#pragma once

#include "shell/page_kit.h"

#include <QObject>
#include <QString>

class QLineEdit;

namespace kovrat {

// The nickname page ("nickname"): a player whose server account has no username picks one here. The field
// takes at most 20 characters; the page says which ones are allowed, and its save button and the field's
// return key ask to save the trimmed name. It is built into a page-kit frame and lives with it.
class NicknamePage : public QObject {
    Q_OBJECT
public:
    static constexpr int MAX_LENGTH = 20;

    NicknamePage(const PageKit &kit, const PageKit::Frame &frame);

    // The name as typed, trimmed.
    QString name() const;
    // The field lets go of the focus and the on-screen keyboard hides, while the name is checked.
    void release_keyboard();

signals:
    void save_requested(const QString &name);
    void skip_requested();

private:
    QLineEdit *field = nullptr;
};

}  // namespace kovrat
