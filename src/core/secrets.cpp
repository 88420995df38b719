#include "core/secrets.h"

#include <QHash>
#include <QMutex>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <algorithm>
#include <deque>

namespace {

// Tokens are asked anew before every request: keep the recent ones, not all of the run's.
constexpr std::size_t kRecent = 64;

QMutex mutex;
QHash<QString, QString> pinned;
std::deque<QString> recent;

// The forms in which a secret may stand in a line: as it is, escaped inside JSON text (with
// and without \u escapes) and percent-encoded in a query.
QStringList formsOf(const QString &secret)
{
    QStringList forms{secret};
    const std::string utf8 = secret.toStdString();
    const auto quoted = [](const nlohmann::json &j, bool ascii) {
        const std::string text = j.dump(-1, ' ', ascii);
        return QString::fromStdString(text.substr(1, text.size() - 2));
    };
    try {
        forms << quoted(nlohmann::json(utf8), false) << quoted(nlohmann::json(utf8), true);
    } catch (const nlohmann::json::exception &) {
        // Not valid UTF-8 once encoded: only the plain form can appear.
    }
    forms << QString::fromLatin1(QUrl::toPercentEncoding(secret));
    forms.removeDuplicates();
    return forms;
}

} // namespace

namespace Secrets {

void set(const QString &slot, const std::optional<QString> &value)
{
    QMutexLocker lock(&mutex);
    if (value && !value->isEmpty())
        pinned.insert(slot, *value);
    else
        pinned.remove(slot);
}

void add(const QString &value)
{
    if (value.isEmpty())
        return;
    QMutexLocker lock(&mutex);
    const auto it = std::find(recent.begin(), recent.end(), value);
    if (it != recent.end())
        recent.erase(it);
    recent.push_back(value);
    while (recent.size() > kRecent)
        recent.pop_front();
}

QString redact(const QString &text)
{
    QStringList secrets;
    {
        QMutexLocker lock(&mutex);
        secrets = pinned.values();
        secrets.append(QStringList(recent.begin(), recent.end()));
    }
    if (secrets.isEmpty() || text.isEmpty())
        return text;
    QStringList forms;
    for (const auto &s : secrets)
        forms << formsOf(s);
    forms.removeDuplicates();
    // Longest first: a secret that contains another is removed whole.
    std::sort(forms.begin(), forms.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString out = text;
    for (const auto &form : forms)
        out.replace(form, QStringLiteral("***"));
    return out;
}

void clearForTesting()
{
    QMutexLocker lock(&mutex);
    pinned.clear();
    recent.clear();
}

} // namespace Secrets
