/*
 * Checks how devices are stored, how the device value converts and compares, and how product names
 * are shown. A device starts without an id; storeDevice looks for a row with its serial number and
 * manufacturer, adds one if there is none, and gives back a copy with the row's id. The name cases
 * need no database.
 */
#include "data/database.h"
#include "data/devices/device.h"
#include "data/devices/device_names.h"
#include "data/devices/device_store.h"
#include "data/table_statements.h"
#include "data/tables/device_entity.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace zavoriz {
namespace {

TEST(DeviceStore, SameSerialAndManufacturerShareOneRow)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    const Device first = storeDevice(db, Device{std::nullopt, "3999", "garmin", "fenix 7", "watch"}).result();
    const Device again = storeDevice(db, Device{std::nullopt, "3999", "garmin", "other", "bike"}).result();
    // The same serial number from another manufacturer is another device and gets a row of its
    // own.
    const Device otherMaker = storeDevice(db, Device{std::nullopt, "3999", "polar", "v3", "watch"}).result();
    EXPECT_EQ(first.id, 1);
    EXPECT_EQ(again.id, 1);
    EXPECT_EQ(again.product, "other"); // the caller's copy keeps its texts
    EXPECT_EQ(otherMaker.id, 2);
    const auto rows = selectRows(db, devicesTable()).result();
    // Three calls leave two rows, because the second call found the row of the first.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].product, "fenix 7"); // the first one's texts remain
    // A device that already has an id is not looked up.
    EXPECT_EQ(storeDevice(db, Device{7, "x", "y", "z", "w"}).result().id, 7);
}

TEST(DeviceStore, IdsContinueAboveTheHighestEverUsed)
{
    QTemporaryDir tmp;
    ZavorizDatabase db(tmp.path());
    storeDevice(db, Device{std::nullopt, "1", "a", "p", "t"}).waitForFinished();
    storeDevice(db, Device{std::nullopt, "2", "a", "p", "t"}).waitForFinished();
    // Removes the highest id before the next insert. Taking the highest id present plus one would
    // give 2 again; the table has to remember that 2 was used, and so gives 3.
    db.execute("DELETE FROM devices WHERE id = 2").waitForFinished();
    EXPECT_EQ(storeDevice(db, Device{std::nullopt, "3", "a", "p", "t"}).result().id, 3);
}

TEST(DeviceModel, MapJsonAndEquality)
{
    const Device unsaved{std::nullopt, "123", "garmin", "edge", "bike"};
    // A missing id is written as null and not left out, and the order of the keys is part of the
    // expected text.
    EXPECT_EQ(
        unsaved.toJson(),
        R"({"id":null,"serial_number":"123","manufacturer":"garmin","product":"edge","device_type":"bike"})");
    const Device saved = unsaved.copyWith(5);
    // The id takes part in equality, so a device differs from its own stored copy.
    EXPECT_FALSE(saved == unsaved);
    // An empty argument means keep: copyWith can set an id but not clear it.
    EXPECT_EQ(saved.copyWith(std::nullopt).id, 5);
    EXPECT_EQ(Device::fromMap(saved.toMap()), saved);
    // Equal devices must have equal hashes, or hash-based containers would not find them.
    EXPECT_EQ(qHash(Device::fromMap(saved.toMap())), qHash(saved));
    EXPECT_EQ(unsaved.toString(),
              "Device(id: null, serialNumber: 123, manufacturer: garmin, product: edge, deviceType: bike)");
}

} // namespace
} // namespace zavoriz

namespace zavoriz {
namespace {

// Both texts are UTF-8, since names such as "fēnix" hold letters outside ASCII; the test converts
// them explicitly.
struct DeviceNameCase {
    const char *product;
    const char *name;
};
class DeviceDisplayName : public ::testing::TestWithParam<DeviceNameCase> {};

TEST_P(DeviceDisplayName, ReadsAsThePersonKnowsTheDevice)
{
    EXPECT_EQ(deviceDisplayName(QString::fromUtf8(GetParam().product)), QString::fromUtf8(GetParam().name));
}

// Names that begin with GarminProduct. lose that prefix and are spelled out: fr945Lte becomes
// "Forerunner 945 LTE", and fenix5sPlus becomes "fēnix 5S Plus". A family name without a number,
// such as fenix, gets no trailing space. Texts without the prefix stay as they are, apart from
// "unknown" and the empty text, which both read "Unknown device".
INSTANTIATE_TEST_SUITE_P(
    Products, DeviceDisplayName,
    ::testing::Values(
        DeviceNameCase{"GarminProduct.edge500", "Edge 500"},
        DeviceNameCase{"GarminProduct.edge810", "Edge 810"},
        DeviceNameCase{"GarminProduct.fenix2", "fēnix 2"}, DeviceNameCase{"GarminProduct.fenix5", "fēnix 5"},
        DeviceNameCase{"GarminProduct.fenix5sPlus", "fēnix 5S Plus"},
        DeviceNameCase{"GarminProduct.fenix7xProSolar", "fēnix 7X Pro Solar"},
        DeviceNameCase{"GarminProduct.fr945Lte", "Forerunner 945 LTE"},
        DeviceNameCase{"GarminProduct.fr310xt", "Forerunner 310 XT"},
        DeviceNameCase{"GarminProduct.edgeExplore820", "Edge Explore 820"},
        DeviceNameCase{"GarminProduct.edge1030Plus", "Edge 1030 Plus"},
        DeviceNameCase{"GarminProduct.vivoActive3", "vívoactive 3"},
        DeviceNameCase{"GarminProduct.venusq2music", "Venu Sq 2 Music"},
        DeviceNameCase{"GarminProduct.swim2", "Swim 2"}, DeviceNameCase{"GarminProduct.fenix", "fēnix"},
        DeviceNameCase{"Edge 1040", "Edge 1040"}, DeviceNameCase{"Polar Vantage V3", "Polar Vantage V3"},
        DeviceNameCase{"Forerunner", "Forerunner"}, DeviceNameCase{"unknown", "Unknown device"},
        DeviceNameCase{"", "Unknown device"}));

} // namespace
} // namespace zavoriz
