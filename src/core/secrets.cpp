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

struct Entry
{
    QString value;
    QStringList forms;
};

QMutex mutex;
QHash<QString, Entry> pinned;
std::deque<Entry> recent;

// Under the lock.
void remember(const QString &value)
{
    const auto it = std::find_if(recent.begin(), recent.end(), [&](const Entry &e) { return e.value == value; });
    if (it != recent.end())
        recent.erase(it);
    recent.push_back({value, formsOf(value)});
    while (recent.size() > kRecent)
        recent.pop_front();
}

} // namespace

namespace Secrets {

void set(const QString &slot, const std::optional<QString> &value)
{
    QMutexLocker lock(&mutex);
    // A value replaced stays among the recent ones: lines about it may still come.
    if (const auto it = pinned.constFind(slot); it != pinned.constEnd())
        remember(it->value);
    if (value && !value->isEmpty())
        pinned.insert(slot, {*value, formsOf(*value)});
    else
        pinned.remove(slot);
}

void add(const QString &value)
{
    if (value.isEmpty())
        return;
    QMutexLocker lock(&mutex);
    remember(value);
}

QString redact(const QString &text)
{
    if (text.isEmpty())
        return text;
    QStringList forms;
    {
        QMutexLocker lock(&mutex);
        for (const auto &e : pinned)
            forms << e.forms;
        for (const auto &e : recent)
            forms << e.forms;
    }
    if (forms.isEmpty())
        return text;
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
