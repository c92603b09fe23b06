/*
 * Checks what a formula field offers while text is typed, and what the text becomes once an offer
 * is chosen. Both functions under test work on the last space-separated piece of the text. A table
 * of texts runs against a small fixed catalogue and name list, so each expected list can be worked
 * out by hand, and the final test uses the catalogue built from the application's own data fields.
 */
#include "custom_metrics/formula_input_rules.h"

#include "core/querable_data_fields.h"

#include <gtest/gtest.h>

namespace zavoriz {
namespace {

const QStringList kCatalogue{"oura.sleep.hr_samples", "oura.sleep.score", "garmin.sleep.duration",
                             "garmin.training.distance", "polar.training.rtss_like"};
// The piece has to match the start of an entry: "rt" gives only "rtss", although "custom.rtss" and
// the catalogue's "polar.training.rtss_like" both contain it.
const QStringList kNames{"custom.rtss", "rtss"};

struct SuggestionCase {
    const char *name;
    QString text;
    QStringList expected;
};
class FormulaSuggestions : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P(FormulaSuggestions, OfferCatalogueThenNamesForTheLastPiece)
{
    const SuggestionCase &c = GetParam();
    EXPECT_EQ(formulaInputSuggestions(c.text, kCatalogue, kNames), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FormulaSuggestions,
    ::testing::Values(
        // An empty field offers the catalogue only.
        SuggestionCase{"empty", "", kCatalogue},
        SuggestionCase{"upper_case_prefix", "OURA.SL", {"oura.sleep.hr_samples", "oura.sleep.score"}},
        // The parenthesis before the name is ignored by the second look-up.
        SuggestionCase{"after_parenthesis", "x + (gar", {"garmin.sleep.duration", "garmin.training.distance"}},
        SuggestionCase{"after_space", "x + ", kCatalogue + kNames},
        SuggestionCase{"custom_name", "rt", {"rtss"}},
        SuggestionCase{"custom_name_upper", "a * RT", {"rtss"}},
        // Only spaces end a piece: an operator glued to the name hides it.
        SuggestionCase{"operator_glued", "2*oura", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FormulaSuggestion, ChoosingReplacesTheWholeLastPiece)
{
    // The parenthesis belongs to the last piece, so it goes too: "(gar" as a whole gives way to
    // the chosen name.
    EXPECT_EQ(applyFormulaInputSuggestion("x + (gar", "garmin.sleep.duration"), "x + garmin.sleep.duration");
    EXPECT_EQ(applyFormulaInputSuggestion("gar", "garmin.sleep.duration"), "garmin.sleep.duration");
    EXPECT_EQ(applyFormulaInputSuggestion("x + ", "rtss"), "x + rtss");
}

TEST(FormulaSuggestion, AppCatalogueStartsWithOuraSleepSamples)
{
    QStringList catalogue = querableDataFieldsWithDomainPrefix();
    catalogue.removeDuplicates();
    ASSERT_FALSE(catalogue.isEmpty());
    EXPECT_EQ(formulaInputSuggestions("", catalogue, kNames).first(), "oura.sleep.hr_samples");
    const QStringList garmin = formulaInputSuggestions("x + (gar", catalogue, kNames);
    // Without this check an empty list would pass the loop below without testing a single entry.
    ASSERT_FALSE(garmin.isEmpty());
    for (const QString &entry : garmin)
        EXPECT_TRUE(entry.startsWith("garmin")) << entry.toStdString();
    EXPECT_TRUE(garmin.contains("garmin.sleep.duration"));
}

} // namespace
} // namespace zavoriz
