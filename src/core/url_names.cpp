// A name for a web address, taken from the address itself (the web-address dialogs suggest it).

#include "core/url_names.h"

#include <QByteArray>
#include <QRegularExpression>

#include "core/shared_tables.h"

namespace lumetto {

namespace {

// The parts of a web address the name is taken from, split the way browsers' address parsers do: a
// scheme only before "://"-style prefixes of valid scheme characters, a host only after "//".
struct UrlParts {
  QString host;
  QString path;  // still percent-encoded
};

UrlParts split_url(const QString& text) {
  static const QRegularExpression SCHEME(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
  QString rest = text;
  if (const auto match = SCHEME.match(rest); match.hasMatch()) rest = rest.mid(match.capturedLength());
  QString netloc;
  if (rest.startsWith(QLatin1String("//"))) {
    rest = rest.mid(2);
    qsizetype end = rest.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
      const qsizetype at = rest.indexOf(stop);
      if (at >= 0 && at < end) end = at;
    }
    netloc = rest.left(end);
    rest = rest.mid(end);
  }
  for (const QChar stop : {QLatin1Char('#'), QLatin1Char('?')}) {
    const qsizetype at = rest.indexOf(stop);
    if (at >= 0) rest.truncate(at);
  }
  // The host without user information and port, in lower case.
  QString host = netloc.mid(netloc.lastIndexOf(QLatin1Char('@')) + 1);
  if (host.startsWith(QLatin1Char('['))) {
    host = host.mid(1, host.indexOf(QLatin1Char(']')) - 1);
  } else if (const qsizetype colon = host.indexOf(QLatin1Char(':')); colon >= 0) {
    host.truncate(colon);
  }
  return {host.toLower(), rest};
}

}  // namespace

QString suggest_name_from_url(const QString& url) {
  const UrlParts parts = split_url(url);
  QString path = parts.path;
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  if (!path.isEmpty()) {
    static const QRegularExpression EXTENSION(QStringLiteral("\\.[A-Za-z0-9]+$"));
    QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    segment.remove(EXTENSION);
    segment.replace(QLatin1Char('-'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
    // Decoded after the separators were replaced, so an encoded hyphen stays a hyphen.
    segment = QString::fromUtf8(QByteArray::fromPercentEncoding(segment.toUtf8()));
    const QString name = title_case(segment);
    if (!name.isEmpty()) return name;
  }
  if (!parts.host.isEmpty()) {
    QString host = parts.host;
    host.remove(QStringLiteral("www."));
    return title_case(host.section(QLatin1Char('.'), 0, 0));
  }
  return {};
}

}  // namespace lumetto
