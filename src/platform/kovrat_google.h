#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace kovrat {

// The bridge to the phone plugin "KovratGoogle" (Google sign-in, sharing, connectivity, thermal state, room
// links, in-app review). The plugin is a QObject registered under that name by the phone build; on the desktop
// none is registered, so singleton() is null and every caller takes its fallback.
//
// Methods are reached by name: a plugin method is a Q_INVOKABLE taking and returning QVariant. A plugin that
// offers `has_java_method(name)` answers which methods it has; otherwise its meta-object does.
class KovratGoogle {
public:
    static constexpr const char *NAME = "KovratGoogle";

    // The registered plugin, null when none (or when it has been destroyed).
    static QObject *singleton();
    // Registers the plugin object (the phone build at start-up; tests register the fake). Null unregisters.
    static void register_singleton(QObject *plugin);

    // Whether the live plugin object offers the method.
    static bool has_method(QObject *plugin, const char *method);
    // Calls the method with `arguments`; nothing when the plugin is missing, lacks the method or the call fails.
    // A method without a result answers an invalid QVariant.
    static std::optional<QVariant> call(QObject *plugin, const char *method, const QVariantList &arguments = {});
};

}  // namespace kovrat
