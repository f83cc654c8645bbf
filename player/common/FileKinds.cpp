/*
 * Turns a name into a Kind and a Kind into its table row, and builds the MIME list and dialog
 * filters by walking the same rows. KindOf gives the Kind, and Entry finds the row that the
 * header's inline predicates read. Stations bypass the table: their scheme is tested first and
 * their row stands apart. No state is kept between calls.
 */
#include "player/common/FileKinds.h"

namespace file_kinds {

namespace {

QString text(std::string_view view)
{
    return QString::fromLatin1(view.data(), qsizetype(view.size()));
}

// "*.mp3" for "mp3" and ".mp3" alike.
QString pattern(const FileKind &kind)
{
    // front() needs a non-empty nameEnd, which every table row has but kStreamKind does not.
    const std::string_view end = kind.nameEnd.front() == '.' ? kind.nameEnd.substr(1) : kind.nameEnd;
    return QStringLiteral("*.") + text(end);
}

} // namespace

bool IsStreamUrl(QStringView name)
{
    if (name.contains(QChar(u'\0')))
        return false;
    for (const std::string_view scheme : kStreamSchemes) {
        const QLatin1String start(scheme.data(), qsizetype(scheme.size()));
        if (name.size() > start.size() && name.startsWith(start, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

Kind KindOf(QStringView name)
{
    if (name.contains(QChar(u'\0')))
        return Kind::None;
    if (IsStreamUrl(name))
        return Kind::Stream;
    for (const FileKind &kind : kFileKinds)
        if (name.endsWith(QLatin1String(kind.nameEnd.data(), qsizetype(kind.nameEnd.size())), Qt::CaseInsensitive))
            return kind.kind;
    return Kind::None;
}

const FileKind &Entry(Kind kind)
{
    if (kind == Kind::Stream)
        return kStreamKind;
    for (const FileKind &entry : kFileKinds)
        if (entry.kind == kind)
            return entry;
    // Kind::None has no row and would land here, which is undefined behaviour, so callers test for
    // None first.
    Q_UNREACHABLE();
}

QStringList MimeTypes()
{
    QStringList types;
    for (const FileKind &kind : kFileKinds)
        types += text(kind.mimeTypes).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    types.removeDuplicates();
    return types;
}

QString OpenFilter(bool moreFormats)
{
    QStringList entries;
    QString label;
    QStringList patterns;
    const auto flush = [&] {
        if (!label.isEmpty())
            entries << QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
        patterns.clear();
    };
    for (const FileKind &kind : kFileKinds) {
        if (kind.byOption && !moreFormats)
            continue;
        // Only neighbouring rows are merged: rows sharing an openFilter must stay adjacent in the
        // table, or the entry appears twice.
        if (text(kind.openFilter) != label) {
            flush();
            label = text(kind.openFilter);
        }
        patterns << pattern(kind);
    }
    flush();
    entries << text(kAllFilesFilter);
    return entries.join(QStringLiteral(";;"));
}

QString SaveFilter()
{
    QStringList entries;
    for (const FileKind &kind : kFileKinds)
        if (!kind.saveFilter.empty())
            entries << QStringLiteral("%1 (%2)").arg(text(kind.saveFilter), pattern(kind));
    return entries.join(QStringLiteral(";;"));
}

} // namespace file_kinds
