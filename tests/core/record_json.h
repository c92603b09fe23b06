#pragma once

#include "core/value.h"

#include <QByteArray>

// A JSON text of a test, as a Value (the text is the test's own and always valid).
inline zavoriz::Value recordJson(const char *json)
{
    return *zavoriz::Value::parseJson(QByteArray(json));
}
