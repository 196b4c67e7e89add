#pragma once

#include <QLoggingCategory>
#include <QStringList>

// What the program says in its presentation category (which way a window's
// pixels go), collected instead of printed.
struct PresentLog {
    static QStringList& Said() {
        static QStringList said;
        return said;
    }
    // Turns the category's debug lines on and collects them from now on.
    static void Listen() {
        QLoggingCategory::setFilterRules(QStringLiteral("brixel.present.debug=true"));
        static const QtMessageHandler before = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                if (context.category &&
                    QLatin1String(context.category) == QLatin1String("brixel.present")) {
                    Said() << message;
                    return;
                }
                before(type, context, message);
            });
    }
};
