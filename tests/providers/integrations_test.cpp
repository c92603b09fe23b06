/*
 * Checks the catalogue of integrations and the question of whether one of them is connected.
 * Entries are compared by identity, not by all their details, and are offered both as a map and as
 * a shorter list in another order. The connection question is answered through a future, from a
 * lookup that gives the linked names, gives nothing when signed out, or throws; the tests pass in
 * small lookups of their own.
 */
#include "providers/integrations.h"

#include "integrations/integration_test_support.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zavoriz;

namespace {

// Unwraps the future so that the tests read a plain bool. result() rethrows an exception held by
// the future, so a failed lookup has to become false before it gets here.
bool activeWith(const AvailableIntegration &entry, const LinkedIntegrations &linked)
{
    return zavoriz::testing::finished(isIntegrationActive(entry, linked)).result();
}

// The names are captured by value because the returned lookup outlives this call. Each link sets
// its name alone and takes the default method.
LinkedIntegrations linking(QStringList names)
{
    return [names] {
        QList<IntegrationWithMethod> links;
        for (const QString &name : names)
            links.append({name});
        return std::optional<QList<IntegrationWithMethod>>(links);
    };
}

// Methods and icon differ between a and b without making them unequal, and the hashes have to
// agree with that, as equal keys must hash alike.
TEST(IntegrationCatalogue, EntriesAreEqualWhereverTheyAreBuilt)
{
    const AvailableIntegration a = AvailableIntegration::polar();
    AvailableIntegration b = AvailableIntegration::of(IntegrationKind::Polar);
    b.methods = {QStringLiteral("Other")};
    b.icon = QStringLiteral("star");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    // Same texts, another kind: another entry.
    AvailableIntegration garminLookalike = a;
    garminLookalike.kind = IntegrationKind::Garmin;
    EXPECT_NE(a, garminLookalike);
    EXPECT_NE(AvailableIntegration::oura(), AvailableIntegration::polar());
}

// The map includes zavoriz itself, the list does not. Apple Health is found in neither, nor by
// name, though appleHealth() still builds its entry.
TEST(IntegrationCatalogue, MapAndListOrder)
{
    QStringList mapNames;
    for (const auto &[name, entry] : availableIntegrationsMap()) {
        EXPECT_EQ(name, entry.name);
        mapNames << name;
    }
    EXPECT_EQ(mapNames, (QStringList{"polar", "oura", "garmin", "zavoriz"}));
    QStringList listNames;
    for (const AvailableIntegration &entry : availableIntegrations())
        listNames << entry.name;
    EXPECT_EQ(listNames, (QStringList{"oura", "polar", "garmin"}));
    EXPECT_FALSE(availableIntegrationByName(QStringLiteral("apple_health")));
    EXPECT_EQ(availableIntegrationByName(QStringLiteral("garmin")), AvailableIntegration::garmin());
    EXPECT_EQ(AvailableIntegration::appleHealth().methods, QStringList{QStringLiteral("Direct Import")});
}

TEST(IntegrationCatalogue, TextForms)
{
    EXPECT_TRUE(AvailableIntegration::oura().toString().startsWith(
        QStringLiteral("AvailableIntegration(name: oura, displayName: Oura, url: ")));
    // No method is given, so the oauth in both texts comes from the default. The JSON writes the
    // bare word, toString the qualified one.
    const IntegrationWithMethod link{QStringLiteral("oura")};
    EXPECT_EQ(link.toJson(), QByteArray(R"({"name":"oura","method":"oauth"})"));
    EXPECT_EQ(link.toString(), QStringLiteral("IntegrationWithMethod(name: oura, method: IntegrationMethod.oauth)"));
    EXPECT_EQ(link, (IntegrationWithMethod{QStringLiteral("oura"), IntegrationMethod::OAuth}));
}

// Both answers go against the lookup: zavoriz is active without any list of links, and
// apple_health stays inactive although its exact name is linked.
TEST(IntegrationCatalogue, TheAppIsAlwaysActiveAndAppleHealthNever)
{
    const LinkedIntegrations signedOut = [] { return std::optional<QList<IntegrationWithMethod>>(); };
    EXPECT_TRUE(activeWith(AvailableIntegration::zavoriz(), signedOut));
    EXPECT_FALSE(activeWith(AvailableIntegration::appleHealth(), linking({"apple_health"})));
}

// Signed out is an empty optional, not an empty list, and the bare braces pass no lookup at all.
// Both are ordinary states and must not be logged as failures.
TEST(IntegrationCatalogue, SignedOutNothingIsConnectedAndNothingLogged)
{
    zavoriz::testing::LogCapture log;
    const LinkedIntegrations signedOut = [] { return std::optional<QList<IntegrationWithMethod>>(); };
    EXPECT_FALSE(activeWith(AvailableIntegration::garmin(), signedOut));
    EXPECT_FALSE(activeWith(AvailableIntegration::garmin(), {}));
    EXPECT_FALSE(log.contains(QStringLiteral("Failed to check integration status")));
}

TEST(IntegrationCatalogue, ALinkedNameMakesJustThatEntryActive)
{
    // strava matches no entry of the catalogue and must be passed over without effect.
    const LinkedIntegrations linked = linking({"polar", "strava"});
    EXPECT_TRUE(activeWith(AvailableIntegration::polar(), linked));
    EXPECT_FALSE(activeWith(AvailableIntegration::oura(), linked));
    EXPECT_FALSE(activeWith(AvailableIntegration::garmin(), linked));
    // Names compare exactly.
    EXPECT_FALSE(activeWith(AvailableIntegration::garmin(), linking({"Garmin"})));
}

// The exception ends in false plus a log line with the entry's name, so a caller sees no
// difference from an account that is not linked.
TEST(IntegrationCatalogue, AFailingLookupReadsAsNotConnected)
{
    zavoriz::testing::LogCapture log;
    const LinkedIntegrations broken = []() -> std::optional<QList<IntegrationWithMethod>> {
        throw std::runtime_error("account store unreadable");
    };
    EXPECT_FALSE(activeWith(AvailableIntegration::oura(), broken));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to check integration status for oura")));
}

}  // namespace
