#include "core/interned_text.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrentRun>
#include <QFuture>

#include <vector>

using zavoriz::internedText;

// One kept copy per text, whoever asks and from which thread: keys made apart are the same
// buffer, and a kept text outlives the text it was made from.
TEST(InternedText, GivesOneKeptCopyOfEachText)
{
    QString made = QStringLiteral("garmin.training.") + QString::number(4711);
    const QString kept = internedText(made);
    EXPECT_EQ(kept, made);
    EXPECT_NE(kept.constData(), made.constData());
    made = QStringLiteral("something else");
    EXPECT_EQ(kept, QStringLiteral("garmin.training.4711"));
    EXPECT_EQ(internedText(QStringLiteral("garmin.training.") + QString::number(4711)).constData(), kept.constData());
    EXPECT_NE(internedText(QStringLiteral("garmin.training.4712")).constData(), kept.constData());
    EXPECT_EQ(internedText(QString()), QString());
    EXPECT_EQ(kept.constData()[kept.size()], QChar(u'\0'));

    std::vector<QFuture<const QChar *>> threads;
    for (int i = 0; i < 8; ++i)
        threads.push_back(QtConcurrent::run([] {
            const QChar *first = nullptr;
            for (int n = 0; n < 200; ++n) {
                const QString text = internedText(QStringLiteral("polar.training.") + QString::number(n));
                if (n == 7)
                    first = text.constData();
            }
            return first;
        }));
    for (QFuture<const QChar *> &t : threads)
        EXPECT_EQ(t.result(), internedText(QStringLiteral("polar.training.7")).constData());
}
