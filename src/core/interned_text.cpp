#include "core/interned_text.h"

#include <QHash>

#include <algorithm>
#include <mutex>

namespace zavoriz {

namespace {

// Bounds the texts kept: keys are made from a few dozen column and metric names and the
// integrations of the rows, so real use stays far below.
constexpr qsizetype maxTexts = 4096;
constexpr qsizetype maxCharacters = 1 << 20;

struct Pool {
    std::mutex mutex;
    QHash<QString, QString> texts;   // a text to the QString that refers to its kept copy
    qsizetype characters = 0;
};

Pool &pool()
{
    // Never destroyed: values that refer to the kept texts may outlive every static object.
    static Pool *p = new Pool;
    return *p;
}

}  // namespace

QString internedText(const QString &text)
{
    Pool &p = pool();
    std::lock_guard lock(p.mutex);
    if (auto it = p.texts.constFind(text); it != p.texts.constEnd())
        return it.value();
    if (p.texts.size() >= maxTexts || p.characters + text.size() > maxCharacters)
        return text;
    // The kept copy ends with a zero, as every QString's text does.
    auto *kept = new char16_t[size_t(text.size()) + 1];
    std::copy_n(reinterpret_cast<const char16_t *>(text.constData()), text.size(), kept);
    kept[text.size()] = u'\0';
    const QString shared = QString::fromRawData(reinterpret_cast<const QChar *>(kept), text.size());
    p.texts.insert(text, shared);
    p.characters += text.size();
    return shared;
}

}  // namespace zavoriz
