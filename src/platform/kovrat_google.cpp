/*
 * Calls methods of a plugin object by name through Qt's meta-object, so callers need nothing but
 * the name and QVariant arguments. One registered pointer is shared by the whole program. A call
 * first asks has_method whether the plugin offers the name, then finds an invokable with the right
 * number of parameters and runs it. A failure at either step gives an empty optional rather than
 * an error.
 */
#include "platform/kovrat_google.h"

#include <QMetaMethod>

namespace kovrat {
namespace {

// The pointer lives in a function-local static, made on first use. QPointer turns null when the
// plugin is destroyed, so singleton() never hands out a dangling address.
QPointer<QObject> &registered() {
    static QPointer<QObject> plugin;
    return plugin;
}

// The invokable of that name whose parameters are all QVariant, `count` of them; -1 when none.
int method_index(const QObject *plugin, const char *method, qsizetype count) {
    const QMetaObject *meta = plugin->metaObject();
    // The scan starts at index 0, so inherited methods are seen too, and the first match wins.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod candidate = meta->method(i);
        if (candidate.name() != method || candidate.parameterCount() != count) continue;
        bool variants = true;
        for (int p = 0; p < candidate.parameterCount(); ++p) {
            variants = variants && candidate.parameterMetaType(p) == QMetaType::fromType<QVariant>();
        }
        const QMetaType result = candidate.returnMetaType();
        // The types must match exactly because the arguments are passed as QVariant. A method
        // returning bool or taking a QString is passed over, even if its name fits.
        if (variants && (result == QMetaType::fromType<QVariant>() || result == QMetaType::fromType<void>())) return i;
    }
    return -1;
}

// Compares names alone, so it can say yes to a method that method_index then rejects for its
// signature.
bool has_by_meta(const QObject *plugin, const char *method) {
    const QMetaObject *meta = plugin->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == method) return true;
    }
    return false;
}

}  // namespace

QObject *KovratGoogle::singleton() {
    return registered().data();
}

void KovratGoogle::register_singleton(QObject *plugin) {
    registered() = plugin;
}

bool KovratGoogle::has_method(QObject *plugin, const char *method) {
    if (!plugin) return false;
    // When the plugin can answer for itself, its answer is final and the meta-object is not
    // consulted. A failed query or an answer that is not a bool, such as the integer 1, counts as
    // no.
    if (method_index(plugin, "has_java_method", 1) >= 0) {
        QVariant answer;
        const QMetaMethod query = plugin->metaObject()->method(method_index(plugin, "has_java_method", 1));
        if (!query.invoke(plugin, Qt::DirectConnection, Q_RETURN_ARG(QVariant, answer),
                          Q_ARG(QVariant, QVariant(QString::fromLatin1(method))))) {
            return false;
        }
        return answer.typeId() == QMetaType::Bool && answer.toBool();
    }
    return has_by_meta(plugin, method);
}

std::optional<QVariant> KovratGoogle::call(QObject *plugin, const char *method, const QVariantList &arguments) {
    if (!plugin || arguments.size() > 3 || !has_method(plugin, method)) return std::nullopt;
    const int index = method_index(plugin, method, arguments.size());
    if (index < 0) return std::nullopt;
    const QMetaMethod target = plugin->metaObject()->method(index);
    QVariant result;
    // value() gives an invalid QVariant past the end of the list, so all three can be read
    // whatever the argument count.
    const QVariant a0 = arguments.value(0), a1 = arguments.value(1), a2 = arguments.value(2);
    bool ok = false;
    const bool returns = target.returnMetaType() == QMetaType::fromType<QVariant>();
    // A direct connection runs the method before invoke returns, so `result` is already filled in.
    // The return argument is passed only to methods that return a QVariant. The default case means
    // exactly three arguments, since longer lists were turned away above.
    switch (arguments.size()) {
    case 0:
        ok = returns ? target.invoke(plugin, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result))
                     : target.invoke(plugin, Qt::DirectConnection);
        break;
    case 1:
        ok = returns ? target.invoke(plugin, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a0))
                     : target.invoke(plugin, Qt::DirectConnection, Q_ARG(QVariant, a0));
        break;
    case 2:
        ok = returns ? target.invoke(plugin, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a0),
                                     Q_ARG(QVariant, a1))
                     : target.invoke(plugin, Qt::DirectConnection, Q_ARG(QVariant, a0), Q_ARG(QVariant, a1));
        break;
    default:
        ok = returns ? target.invoke(plugin, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, a0),
                                     Q_ARG(QVariant, a1), Q_ARG(QVariant, a2))
                     : target.invoke(plugin, Qt::DirectConnection, Q_ARG(QVariant, a0), Q_ARG(QVariant, a1),
                                     Q_ARG(QVariant, a2));
        break;
    }
    if (!ok) return std::nullopt;
    return result;
}

}  // namespace kovrat
