#pragma once
// A class list that a store must keep as it is: quotes, semicolons, SQL
// written as a name, an empty name, a very long one, names in many scripts,
// emoji, combining marks and characters with a meaning in patterns.
#include "kit/records/store.h"

#include <QList>
#include <QString>

inline QList<kit::records::Child> hostileNames(const QString &klass)
{
    using namespace Qt::StringLiterals;
    return {
        {klass, 1, u"O'Brien \"Bobby\" ''"_s},
        {klass, 2, u"'); DROP TABLE children; --"_s},
        {klass, 3, u"a;b;c; SELECT 1;"_s},
        {klass, 4, QString()},
        {klass, 5, QString(5000, u'長')},
        {klass, 6, u"Ахмед Ἀλέξανδρος محمد אברהם देवी 王小明 김민준 สมชาย ሰላም ქეთი Ա"_s},
        {klass, 7, u"🙂👩‍👩‍👧 𠮷野 e\u0301 \\ \\\\ % _ $1 $$ \t ｶﾀｶﾅ"_s},
        {klass, 8, u"なかの　さき"_s},
    };
}
