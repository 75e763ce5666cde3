#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ardenwick/UsbConfig.h"
#include "ardenwick/tests/DescriptorBytes.h"

namespace ardenwick {
namespace {

using namespace ardenwick::testing;

constexpr int kEmpty = -1;

struct InterfaceFacts {
  int number;
  int alternate;
  int sameNumber;
  std::vector<int> endpoints;  // endpoint address of slots 1, 2, ...; kEmpty where none was made
};

struct WalkCase {
  std::string name;
  Bytes config;
  std::vector<InterfaceFacts> interfaces;
};

std::vector<WalkCase> WalkCases() {
  const Bytes in = Endpoint(0x83, 2);
  const Bytes out = Endpoint(0x04, 2);
  Bytes cutShort = Config(Join({Interface(0, 0, 2), in, out}));
  cutShort[2] = 9 + 9;  // the total length ends after the interface descriptor
  Bytes claimsMore = Config(Join({Interface(0, 0, 2), in, out}));
  claimsMore[2] = 200;  // more than the bytes hold
  Bytes truncatedEndpoint = Config(Join({Interface(0, 0, 1), Bytes{7, 5, 0x81}}));
  return {
      {"TwoBulkEndpoints", Config(Join({Interface(0, 0, 2), in, out})), {{0, 0, 1, {0x83, 0x04}}}},
      {"ClassSpecificBeforeEndpoints", Config(Join({Interface(0, 0, 2), ClassSpecific(), ClassSpecific(), in, out})),
       {{0, 0, 1, {0x83, 0x04}}}},
      {"ElevenSkippedStillFindAll", Config(Join({Interface(0, 0, 2), Repeat(ClassSpecific(), 11), in, out})),
       {{0, 0, 1, {0x83, 0x04}}}},
      {"TwelveSkippedLeaveSlotsEmpty",
       Config(Join({Interface(0, 0, 2), Repeat(ClassSpecific(), 12), in, out, Interface(1, 0, 1), Endpoint(0x81, 3)}),
              2),
       {{0, 0, 1, {kEmpty, kEmpty}}, {1, 0, 1, {0x81}}}},
      {"SkipsCountOverTheWholeInterface",
       Config(Join({Interface(0, 0, 3), Repeat(ClassSpecific(), 6), Endpoint(0x81, 2), Repeat(ClassSpecific(), 6),
                    Endpoint(0x02, 2), Endpoint(0x83, 2)})),
       {{0, 0, 1, {0x81, kEmpty, kEmpty}}}},
      {"AlternateSettingsShareTheirNumber",
       Config(Join({Interface(0, 0, 1), Endpoint(0x81, 3), Interface(0, 1, 2), Endpoint(0x81, 1), Endpoint(0x02, 1),
                    Interface(1, 0, 0)}),
              2),
       {{0, 0, 2, {0x81}}, {0, 1, 2, {0x81, 0x02}}, {1, 0, 1, {}}}},
      {"IsochronousWithSynchronisationBitsMakesNoEndpoint",
       Config(Join({Interface(0, 0, 3), Endpoint(0x81, 0x05), Endpoint(0x02, 0x01), Endpoint(0x83, 0x0D)})),
       {{0, 0, 1, {kEmpty, 0x02, kEmpty}}}},
      {"FewerEndpointsThanDeclared", Config(Join({Interface(0, 0, 3), Endpoint(0x81, 2)})),
       {{0, 0, 1, {0x81, kEmpty, kEmpty}}}},
      {"ZeroLengthDescriptorEndsTheWalk",
       Config(Join({Interface(0, 0, 1), Endpoint(0x81, 2), Bytes{0, 0}, Interface(1, 0, 0)}), 2),
       {{0, 0, 1, {0x81}}}},
      {"AtMostEightInterfaceObjects",
       Config(Join({Interface(0, 0, 0), Interface(1, 0, 0), Interface(2, 0, 0), Interface(3, 0, 0), Interface(4, 0, 0),
                    Interface(5, 0, 0), Interface(6, 0, 0), Interface(7, 0, 0), Interface(8, 0, 0)}),
              9),
       {{0, 0, 1, {}}, {1, 0, 1, {}}, {2, 0, 1, {}}, {3, 0, 1, {}}, {4, 0, 1, {}}, {5, 0, 1, {}}, {6, 0, 1, {}},
        {7, 0, 1, {}}}},
      {"TotalLengthEndsTheWalk", cutShort, {{0, 0, 1, {kEmpty, kEmpty}}}},
      {"TotalLengthBeyondTheBytes", claimsMore, {{0, 0, 1, {0x83, 0x04}}}},
      {"EndpointCutOffByTheEnd", truncatedEndpoint, {{0, 0, 1, {kEmpty}}}},
  };
}

class DescriptorWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DescriptorWalk, BuildsTheInterfaceObjectsAndTheirEndpoints) {
  const WalkCase& c = GetParam();
  const auto config = UsbConfig::FromDescriptor(c.config, nullptr);
  ASSERT_TRUE(config);
  ASSERT_EQ(config->InterfaceObjects(), c.interfaces.size());
  for (std::size_t k = 0; k < c.interfaces.size(); ++k) {
    SCOPED_TRACE("interface object " + std::to_string(k));
    const InterfaceFacts& want = c.interfaces[k];
    const UsbInterface* i = config->Interface(static_cast<int>(k));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->InterfaceNumber(), want.number);
    EXPECT_EQ(i->AlternateSetting(), want.alternate);
    EXPECT_EQ(i->SameNumberCount(), want.sameNumber);
    for (std::size_t s = 0; s < want.endpoints.size(); ++s) {
      const UsbEndpoint* e = i->Endpoint(static_cast<int>(s) + 1);
      EXPECT_EQ(e == nullptr ? kEmpty : e->Address(), want.endpoints[s]) << "slot " << s + 1;
    }
  }
  EXPECT_EQ(config->Interface(static_cast<int>(c.interfaces.size())), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ByteCases, DescriptorWalk, ::testing::ValuesIn(WalkCases()),
                         [](const auto& info) { return info.param.name; });

TEST(DescriptorWalkLengths, InterfaceTotalCoversItsClassSpecificDescriptors) {
  const Bytes bytes = Config(Join({Interface(0, 0, 2), ClassSpecific(5), ClassSpecific(6), Endpoint(0x83, 2),
                                   Endpoint(0x04, 2), Interface(1, 0, 0)}),
                             2);
  const auto config = UsbConfig::FromDescriptor(bytes, nullptr);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->TotalLength(), bytes.size());
  EXPECT_EQ(config->Interface(0)->TotalLength(), 9 + 5 + 6 + 7 + 7);
  EXPECT_EQ(config->NumInterfaces(), 2);
  EXPECT_EQ(config->ConfigurationValue(), 1);
  EXPECT_EQ(config->MaxPower(), 50);
}

TEST(DescriptorWalkLengths, TooShortForAHeaderGivesNoConfiguration) {
  EXPECT_EQ(UsbConfig::FromDescriptor(Bytes{9, 2, 9, 0}, nullptr), nullptr);
  EXPECT_EQ(UsbInterface::FromDescriptors(Bytes{9, 4, 0, 0}, nullptr), nullptr);
}

struct EndpointCase {
  std::string name;
  Bytes descriptor;
  bool made;
  UsbEndpointKind kind;
  bool in;
  int maxTransfer;
  int transactions;
};

class EndpointDescriptor : public ::testing::TestWithParam<EndpointCase> {};

TEST_P(EndpointDescriptor, KindDirectionAndTransferSize) {
  const EndpointCase& c = GetParam();
  const auto e = UsbEndpoint::FromDescriptor(c.descriptor, nullptr);
  ASSERT_EQ(e != nullptr, c.made);
  if (!e) return;
  EXPECT_EQ(e->Kind(), c.kind);
  EXPECT_EQ(e->In(), c.in);
  EXPECT_EQ(e->MaxTransfer(), c.maxTransfer);
  EXPECT_EQ(e->TransactionsPerFrame(), c.transactions);
  EXPECT_EQ(e->Timeout(), UsbEndpoint::kDefaultTimeoutMs);
  EXPECT_TRUE(e->Direct());
}

INSTANTIATE_TEST_SUITE_P(
    ByteCases, EndpointDescriptor,
    ::testing::Values(
        EndpointCase{"BulkIn", Endpoint(0x83, 2, 64), true, UsbEndpointKind::kBulk, true, 64, 1},
        EndpointCase{"InterruptOutTwoPerFrame", Endpoint(0x04, 3, 0x0808), true, UsbEndpointKind::kInterrupt, false,
                     16, 2},
        EndpointCase{"IsochronousThreePerFrame", Endpoint(0x81, 1, 0x1400), true, UsbEndpointKind::kIsochronous, true,
                     3072, 3},
        EndpointCase{"AttributesNamingNoKind", Endpoint(0x81, 0x04), false, {}, false, 0, 0},
        EndpointCase{"ShorterThanAnEndpoint", Bytes{6, 5, 0x81, 2, 64, 0}, false, {}, false, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(EndpointTransfer, ControlAndIsochronousEndpointsMoveNothing) {
  const auto control = UsbEndpoint::Control(64, nullptr);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->Address(), 0);
  EXPECT_EQ(control->MaxTransfer(), 64);
  EXPECT_FALSE(control->Direct());
  std::uint8_t b[8] = {};
  int length = 8;
  EXPECT_FALSE(control->TransferData(b, length));
  EXPECT_EQ(length, 0);
}

}  // namespace
}  // namespace ardenwick
