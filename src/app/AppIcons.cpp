#include "AppIcons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace AppIcons {

namespace {

struct IconChoice {
    const char* theme;
    QStyle::StandardPixmap fallback;
};

QIcon drawnLetterIcon(const QString& letter, const QColor& colour) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(140));
    painter.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pixmap);
}

} // namespace

QIcon ForAction(const QString& actionName, const QStyle* style) {
    static const QHash<QString, IconChoice> choices{
        {QStringLiteral("aNowy"), {"document-new", QStyle::SP_FileIcon}},
        {QStringLiteral("aOtworz"), {"document-open", QStyle::SP_DialogOpenButton}},
        {QStringLiteral("aZapisz"), {"document-save", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("aZapiszJako"), {"document-save-as", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("aTylkoDoOdczytu"), {"emblem-readonly", QStyle::SP_MessageBoxWarning}},
        {QStringLiteral("aPobierzPlikHttp"), {"emblem-downloads", QStyle::SP_ArrowDown}},
        {QStringLiteral("aPobierzPlikFtp"), {"go-down", QStyle::SP_ArrowDown}},
        {QStringLiteral("aWyslijPlikFtp"), {"go-up", QStyle::SP_ArrowUp}},
        {QStringLiteral("aDrukuj"), {"document-print", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("aDrukujWszystko"), {"document-print-preview", QStyle::SP_FileDialogListView}},
        {QStringLiteral("aEksportujWszystko"), {"document-export", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("aZakoncz"), {"application-exit", QStyle::SP_DialogCloseButton}},
        {QStringLiteral("aNowyKatalog"), {"folder-new", QStyle::SP_FileDialogNewFolder}},
        {QStringLiteral("aDodajWpis"), {"list-add", QStyle::SP_FileIcon}},
        {QStringLiteral("aUsun"), {"edit-delete", QStyle::SP_TrashIcon}},
        {QStringLiteral("aZmienNazwe"), {"edit-rename", QStyle::SP_FileDialogInfoView}},
        {QStringLiteral("aCofnij"), {"edit-undo", QStyle::SP_ArrowBack}},
        {QStringLiteral("aWytnij"), {"edit-cut", QStyle::SP_DialogDiscardButton}},
        {QStringLiteral("aKopiuj"), {"edit-copy", QStyle::SP_FileLinkIcon}},
        {QStringLiteral("aWklej"), {"edit-paste", QStyle::SP_DialogApplyButton}},
        {QStringLiteral("aZaznaczWszystko"), {"edit-select-all", QStyle::SP_DialogYesButton}},
        {QStringLiteral("aMinibox"), {"window-new", QStyle::SP_TitleBarNormalButton}},
        {QStringLiteral("aOpcje"), {"preferences-system", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("aSzablony"), {"view-list-details", QStyle::SP_FileDialogListView}},
        {QStringLiteral("aOProgramie"), {"help-about", QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("aSzukajWDol"), {"go-down-search", QStyle::SP_ArrowDown}},
        {QStringLiteral("aSzukajWGore"), {"go-up-search", QStyle::SP_ArrowUp}},
        {QStringLiteral("aFtpOdrzuc"), {"network-disconnect", QStyle::SP_DialogCloseButton}},
    };
    const auto it = choices.constFind(actionName);
    if (it == choices.constEnd()) {
        return {};
    }
    const QIcon themed = QIcon::fromTheme(QLatin1StringView(it->theme));
    if (!themed.isNull()) {
        return themed;
    }
    if (style) {
        const QIcon standard = style->standardIcon(it->fallback);
        if (!standard.isNull()) {
            return standard;
        }
    }
    return drawnLetterIcon(actionName.mid(1, 1), QColor(57, 191, 165));
}

QIcon TrayIcon() {
    // The SVG is drawn by Qt's SVG icon engine at whatever size and pixel ratio is asked, so the
    // picture stays sharp on scaled screens.
    return QIcon::fromTheme(QStringLiteral("vellumar"), QIcon(QStringLiteral(":/icons/vellumar.svg")));
}

} // namespace AppIcons
