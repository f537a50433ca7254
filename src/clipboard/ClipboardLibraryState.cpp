#include "clipboard/ClipboardLibraryState.h"

#include <QLocale>

#include "foundation/L10n/AppLanguageStore.h"
#include "foundation/config/DictationLanguagePreferences.h"

namespace murmela {

QString ClipboardSidebarFilter::id() const
{
    switch (m_kind) {
    case Kind::All:
        return QStringLiteral("all");
    case Kind::Pinned:
        return QStringLiteral("pinned");
    case Kind::RecentlyUsed:
        return QStringLiteral("recent");
    case Kind::ContentKind:
        return QStringLiteral("kind:") + m_value;
    case Kind::App:
        return QStringLiteral("app:") + m_value;
    case Kind::Language:
        return QStringLiteral("lang:") + m_value;
    case Kind::Collection:
        return QStringLiteral("collection:") + m_value;
    }
    return QStringLiteral("all");
}

QString displayName(ClipboardSortOrder order)
{
    return AppLanguageStore::shared().t(QString(QStringLiteral("clipboard.sort.") + toRaw(order)));
}

QString ClipboardSidebarFilter::title() const
{
    const AppLanguageStore &strings = AppLanguageStore::shared();
    switch (m_kind) {
    case Kind::All:
        return strings.t(u"clipboard.filter.all");
    case Kind::Pinned:
        return strings.t(u"clipboard.filter.pinned");
    case Kind::RecentlyUsed:
        return strings.t(u"clipboard.filter.recentlyUsed");
    case Kind::ContentKind:
        return strings.t(QString(QStringLiteral("clipboard.kind.") + m_value));
    case Kind::App:
    case Kind::Collection:
        return m_named ? m_name : m_value;
    case Kind::Language:
        return clipboardLanguageName(m_value);
    }
    return m_value;
}

QString clipboardLanguageName(const QString &code)
{
    if (fromRaw<DictationLanguage>(code))
        return AppLanguageStore::shared().t(QString(QStringLiteral("dictation.lang.") + code));
    const QLocale::Language language = QLocale::codeToLanguage(code);
    if (language == QLocale::AnyLanguage || language == QLocale::C)
        return code.toUpper();
    return QLocale::languageToString(language);
}

QString ClipboardSidebarFilter::systemImage() const
{
    switch (m_kind) {
    case Kind::All:
        return QStringLiteral("tray.full");
    case Kind::Pinned:
        return QStringLiteral("pin.fill");
    case Kind::RecentlyUsed:
        return QStringLiteral("clock.arrow.circlepath");
    case Kind::App:
        return QStringLiteral("app");
    case Kind::Language:
        return QStringLiteral("globe");
    case Kind::Collection:
        return QStringLiteral("folder");
    case Kind::ContentKind:
        break;
    }
    switch (m_contentKind.value_or(ClipboardContentKind::Text)) {
    case ClipboardContentKind::Text:
        return QStringLiteral("doc.text");
    case ClipboardContentKind::Link:
        return QStringLiteral("link");
    case ClipboardContentKind::Code:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case ClipboardContentKind::Email:
        return QStringLiteral("envelope");
    case ClipboardContentKind::Phone:
        return QStringLiteral("phone");
    case ClipboardContentKind::Number:
        return QStringLiteral("number");
    case ClipboardContentKind::Address:
        return QStringLiteral("mappin.and.ellipse");
    case ClipboardContentKind::Multiline:
        return QStringLiteral("text.alignleft");
    }
    return QStringLiteral("doc.text");
}

} // namespace murmela

#include "moc_ClipboardLibraryState.cpp"
