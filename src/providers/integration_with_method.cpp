/*
 * Turns a linked integration into a map, JSON and a readable text, all of which take the method's
 * name from memberName().
 */
#include "providers/integration_with_method.h"

namespace zavoriz {

QString memberName(IntegrationMethod method)
{
    switch (method) {
    case IntegrationMethod::OAuth:
        break;
    }
    return QStringLiteral("oauth");
}

QString toString(IntegrationMethod method)
{
    return QStringLiteral("IntegrationMethod.") + memberName(method);
}

Value IntegrationWithMethod::toMap() const
{
    return Value::map({{QStringLiteral("name"), name}, {QStringLiteral("method"), memberName(method)}});
}

QByteArray IntegrationWithMethod::toJson() const
{
    return toMap().toJsonText();
}

QString IntegrationWithMethod::toString() const
{
    // The zavoriz:: qualifier is needed: inside the struct, the member toString() hides the free
    // function that takes a method.
    return QStringLiteral("IntegrationWithMethod(name: %1, method: %2)").arg(name, zavoriz::toString(method));
}

}  // namespace zavoriz
