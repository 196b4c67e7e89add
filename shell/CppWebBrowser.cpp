#include "CppWebBrowser.h"

#include "BrixelTexts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>
#include <QUrl>

namespace {

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QUrl AddressToUrl(const QString& address) {
    // Checked first: on Windows "C:\..." would otherwise read as scheme "c".
    if (QDir::isAbsolutePath(address)) {
        return QUrl::fromLocalFile(address);
    }
    const QUrl url(address);
    if (url.scheme().isEmpty()) {
        return QUrl::fromLocalFile(QFileInfo(address).absoluteFilePath());
    }
    return url;
}

// Qt's own loading leaves the view empty and only warns on the console when
// the file is missing; the caller shows an error page instead.
bool Readable(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

} // namespace

TCppWebBrowser::TCppWebBrowser(QWidget* parent) : QTextBrowser(parent) {
    // Web links go to the desktop's browser; links between local pages stay.
    setOpenExternalLinks(true);
}

void TCppWebBrowser::Navigate(const QString& address) {
    const QUrl url = AddressToUrl(address);
    if (IsWebAddress(url)) {
        QDesktopServices::openUrl(url);
        return;
    }
    // The error page is HTML whatever the missing file's name suggests.
    if (url.isLocalFile() && !Readable(url.toLocalFile())) {
        setSource(url, QTextDocument::HtmlResource);
        return;
    }
    setSource(url);
}

QString TCppWebBrowser::ErrorPage(const QString& path) {
    const QString failure = QString::fromUtf8(BrixelText::HelpFailure).toHtmlEscaped();
    return QStringLiteral("<html><head><title>%1</title></head><body>"
                          "<h1>%1</h1>"
                          "<p><b>%2</b></p>"
                          "</body></html>")
        .arg(failure, QDir::toNativeSeparators(path).toHtmlEscaped());
}

QVariant TCppWebBrowser::loadResource(int type, const QUrl& name) {
    const bool document = type == QTextDocument::UnknownResource ||
                          type == QTextDocument::HtmlResource ||
                          type == QTextDocument::MarkdownResource;
    if (document && name.isLocalFile() && !Readable(name.toLocalFile())) {
        return ErrorPage(name.toLocalFile());
    }
    return QTextBrowser::loadResource(type, name);
}
