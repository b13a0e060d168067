#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Stands in for the desktop: set as the handler of a scheme with QDesktopServices::setUrlHandler(scheme,
// &catcher, "open"), it keeps the addresses the program asks the desktop to open. A test lists this
// header among its sources so that it is run through moc.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};
