#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "quorel/tree.h"
#include "support/thrown.h"

namespace quorel {

namespace {

constexpr const char* kTypeError = "varitype::getv() type error!";

TEST(PntCreate, EveryTypeCodeGetsItsDefault) {
  for (int32_t code = 0; code <= 14; ++code) {
    pnt h;
    h.create(code);
    SCOPED_TRACE(code);
    if (code == 0 || code == 14) {
      EXPECT_TRUE(h.empty());
      continue;
    }
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.type(), code);
    EXPECT_EQ(h.useCount(), 1);
    switch (code) {
      case tChar: EXPECT_EQ(h.rChar(), 0); break;
      case tUchar: EXPECT_EQ(h.rUchar(), 0); break;
      case tShort: EXPECT_EQ(h.rShort(), 0); break;
      case tUshort: EXPECT_EQ(h.rUshort(), 0); break;
      case tInt: EXPECT_EQ(h.rInt(), 0); break;
      case tUint: EXPECT_EQ(h.rUint(), 0u); break;
      case tHalf: EXPECT_EQ(float(h.rHalf()), 0.0f); break;
      case tFloat: EXPECT_EQ(h.rFloat(), 0.0f); break;
      case tDouble: EXPECT_EQ(h.rDouble(), 0.0); break;
      case tString: EXPECT_EQ(h.rString(), ""); break;
      case tNameSpace: EXPECT_TRUE(h.rNs().empty()); break;
      case tArray: {
        const cArray& a = h.rCa();
        EXPECT_EQ(a.nx, 1);
        EXPECT_EQ(a.ny, 1);
        EXPECT_EQ(a.nz, 1);
        EXPECT_EQ(a.type, tEmpty);
        EXPECT_EQ(a.byteSize(), 0);
        EXPECT_EQ(a.data(), nullptr);
        break;
      }
      case tNameSpaceArray: EXPECT_TRUE(h.rNsa().empty()); break;
    }
  }
}

TEST(PntCreate, ElementSizesOfTheTypeCodes) {
  const int sizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 0, 0, 0, 0};
  for (int32_t code = 0; code < kTypeCodeCount; ++code) EXPECT_EQ(elementSize(code), sizes[code]) << code;
  EXPECT_EQ(elementSize(-1), 0);
  EXPECT_EQ(elementSize(14), 0);
}

TEST(PntCreate, CreateOnASharedHandleLeavesTheOtherWithTheOldValue) {
  pnt a = pnt::make(tInt);
  a.rInt() = 7;
  pnt b = a;
  EXPECT_EQ(a.useCount(), 2);
  b.create(tInt);
  EXPECT_EQ(b.rInt(), 0);
  EXPECT_EQ(a.rInt(), 7);
  EXPECT_EQ(a.useCount(), 1);
}

TEST(PntCreate, CreateWithCodeZeroKeepsTheValue) {
  pnt a = pnt::make(tString);
  a.rString() = "kept";
  a.create(0);
  EXPECT_EQ(a.rString(), "kept");
}

TEST(TypedReaders, WrongTypeRaisesTheExactMessage) {
  pnt d = pnt::make(tDouble);
  EXPECT_EQ(thrown([&] { d.rFloat(); }), kTypeError);
  EXPECT_EQ(thrown([&] { d.rInt(); }), kTypeError);
  EXPECT_EQ(thrown([&] { d.rNs(); }), kTypeError);
  pnt empty;
  EXPECT_EQ(thrown([&] { empty.rInt(); }), kTypeError);
  EXPECT_EQ(d.rDouble(), 0.0);
}

TEST(TypedReaders, ReferencesWriteInPlace) {
  pnt h = pnt::make(tInt);
  pnt shared = h;
  ++h.rInt();
  EXPECT_EQ(shared.rInt(), 1);
}

TEST(Sharing, MapCopiesShareChildrenArrayCopiesDoNot) {
  pnt root = pnt::make(tNameSpace);
  root.addInt("n", 1);
  cArray arr(tFloat, 2, 1, 1);
  arr.as<float>()[0] = 1.5f;
  root.addArray("a", arr);

  varitype copy(*root.value());
  copy.getv<tNameSpace>().get("n").rInt() = 5;
  EXPECT_EQ(root.child("n").rInt(), 5);

  pnt arrayHandle = root.child("a");
  varitype arrayCopy(*arrayHandle.value());
  arrayCopy.getv<tArray>().as<float>()[0] = 9.0f;
  EXPECT_EQ(root.child("a").rCa().as<float>()[0], 1.5f);
  EXPECT_NE(arrayCopy.getv<tArray>().data(), root.child("a").rCa().data());
  // addArray copies too: the caller's array is independent.
  arr.as<float>()[0] = 3.0f;
  EXPECT_EQ(root.child("a").rCa().as<float>()[0], 1.5f);
}

TEST(Sharing, ReleasingTheLastOfThreeCopiesFreesOnce) {
  pnt a = pnt::make(tNameSpace);
  a.addString("s", "x");
  pnt b = a;
  pnt c = b;
  EXPECT_EQ(a.useCount(), 3);
  a.clear();
  b.clear();
  EXPECT_EQ(c.useCount(), 1);
  EXPECT_EQ(c.child("s").rString(), "x");
  c.clear();  // ASan reports a double free or a leak here if counting is wrong
  EXPECT_TRUE(c.empty());
}

TEST(Assignment, HandleAssignedItsOwnChildOnTheLastReference) {
  pnt h = pnt::make(tNameSpace);
  pnt& inner = h.addNameSpace("x", cNameSpace());
  inner.addInt("v", 42);
  h = h.child("x");  // the old map (holding the new value) goes only after the new one is taken
  EXPECT_EQ(h.child("v").rInt(), 42);
  EXPECT_EQ(h.useCount(), 1);
}

TEST(Assignment, SelfAssignmentKeepsTheValue) {
  pnt h = pnt::make(tString);
  h.rString() = "same";
  pnt& alias = h;
  h = alias;
  EXPECT_EQ(h.rString(), "same");
  EXPECT_EQ(h.useCount(), 1);
}

TEST(Assignment, VaritypeAssignedFromItsOwnChild) {
  pnt h = pnt::make(tNameSpace);
  h.addNameSpace("x", cNameSpace()).addInt("v", 3);
  varitype& outer = *h.value();
  // The source lives inside the target: it must be copied before the target is cleared.
  outer = *h.child("x").value();
  EXPECT_EQ(h.child("v").rInt(), 3);
}

TEST(Item, ListAccessAndItsErrors) {
  pnt list = pnt::make(tNameSpaceArray);
  list.rNsa().push_back(pnt::make(tNameSpace));
  list.item(0).addInt("k", 1);
  EXPECT_EQ(list.item(0).child("k").rInt(), 1);
  EXPECT_EQ(thrown([&] { list.item(1); }), "[1] not found");
  pnt empty;
  EXPECT_EQ(thrown([&] { empty.item(0); }), "MustBe nsa ");
  pnt notList = pnt::make(tInt);
  EXPECT_EQ(thrown([&] { notList.item(0); }), kTypeError);
}

// Optional keys: a missing entry and one of another type give the default;
// only a handle that is no map at all is an error.
TEST(ValueOr, PresentMissingAndWrongTypedKeys) {
  pnt h = pnt::make(tNameSpace);
  h.addInt("count", 7);
  h.addFloat("level", 2.5f);
  h.addString("name", "grid");
  h.rNs().insert("blank", tInt, pnt());
  h.rNs().add("none", tEmpty);

  EXPECT_EQ(h.valueOr("count", 1), 7);
  EXPECT_EQ(h.valueOr("level", 9.0f), 2.5f);
  EXPECT_EQ(h.valueOr("name", std::string("x")), "grid");
  EXPECT_EQ(h.valueOr("absent", 1), 1);
  EXPECT_EQ(h.valueOr("count", 9.0f), 9.0f);             // an int asked as a float
  EXPECT_EQ(h.valueOr("level", 4), 4);                   // a float asked as an int
  EXPECT_EQ(h.valueOr("count", std::string("x")), "x");  // no conversion to text
  EXPECT_EQ(h.valueOr("count", 0.5), 0.5);               // nor to double
  EXPECT_EQ(h.valueOr("blank", 3), 3);                   // an empty handle under the name
  EXPECT_EQ(h.valueOr("none", 3), 3);                    // a value without payload

  // What is read is a copy: changing it leaves the tree alone.
  std::string name = h.valueOr("name", std::string());
  name += "!";
  EXPECT_EQ(h.child("name").rString(), "grid");

  EXPECT_EQ(thrown([] { pnt::make(tInt).valueOr("count", 1); }), kTypeError);
  EXPECT_EQ(thrown([] { pnt().valueOr("count", 1); }), kTypeError);
  EXPECT_EQ(thrown([] { pnt::make(tNameSpaceArray).valueAt({"a", "b"}, 1); }), kTypeError);
}

TEST(ValueAt, NestedPathsFallBackAtEveryMissingStep) {
  pnt h = pnt::make(tNameSpace);
  h.addNameSpace("OCV", cNameSpace{}).addFloat("trh", 700.0f);
  h.addInt("flat", 5);
  h.rNs().add("hollow", tEmpty);
  const pnt& deep = h.addNameSpace("a", cNameSpace{}).addNameSpace("b", cNameSpace{});
  deep.addInt("c", 42);

  EXPECT_EQ(h.valueAt({"OCV", "trh"}, 900.0f), 700.0f);
  EXPECT_EQ(h.valueAt({"OCV", "trl"}, 400.0f), 400.0f);  // missing leaf
  EXPECT_EQ(h.valueAt({"CV", "trh"}, 900.0f), 900.0f);   // missing step
  EXPECT_EQ(h.valueAt({"flat", "x"}, 1), 1);             // a step that is no map
  EXPECT_EQ(h.valueAt({"hollow", "x"}, 1), 1);           // a step without payload
  EXPECT_EQ(h.valueAt({"a", "b", "c"}, 0), 42);
  EXPECT_EQ(h.valueAt({"a", "b", "c", "d"}, 0), 0);  // past the leaf
  EXPECT_EQ(h.valueAt({"flat"}, 0), h.valueOr("flat", 0));
}

// Required keys of outside data: a missing key or one of another type is an
// error that names the key and both types, after the type error's own text.
TEST(ChildAs, NamesTheKeyAndBothTypesOfAWrongTypedEntry) {
  pnt h = pnt::make(tNameSpace);
  h.addInt("dataX", 640);
  h.addString("name", "grid");
  h.addArray("data", cArray(tUshort, 4, 3, 1));
  h.addNameSpace("detection", cNameSpace{});
  h.rNs().insert("blank", tInt, pnt());
  h.rNs().add("none", tEmpty);
  h.addNsa("frames", cNameSpaceArray{});

  // Read in place: a change through the reference is seen in the tree.
  h.childAs<int32_t>("dataX") += 1;
  EXPECT_EQ(h.child("dataX").rInt(), 641);
  EXPECT_EQ(h.childAs<cArray>("data").nx, 4);
  EXPECT_EQ(h.childAs<std::string>("name"), "grid");

  struct Case {
    std::function<void()> read;
    std::string message;
  };
  const std::string error = std::string(kTypeError) + " key ";
  const Case cases[] = {
      {[&] { h.childAs<int32_t>("name"); }, error + "\"name\" is a string, expected a 32-bit integer"},
      {[&] { h.childAs<float>("dataX"); }, error + "\"dataX\" is a 32-bit integer, expected a 32-bit float"},
      {[&] { h.childAs<cArray>("detection"); }, error + "\"detection\" is a map, expected an array"},
      {[&] { h.childAs<cNameSpace>("data"); }, error + "\"data\" is an array, expected a map"},
      {[&] { h.childAs<uint16_t>("frames"); },
       error + "\"frames\" is a list of maps, expected an unsigned 16-bit integer"},
      {[&] { h.childAs<double>("blank"); }, error + "\"blank\" is empty, expected a 64-bit float"},
      {[&] { h.childAs<int8_t>("none"); }, error + "\"none\" is empty, expected an 8-bit integer"},
      {[&] { h.childAs<int32_t>("absent"); }, "[absent] not found"},
      {[] { pnt::make(tInt).childAs<int32_t>("dataX"); }, kTypeError},
  };
  for (const Case& c : cases) EXPECT_EQ(thrown(c.read), c.message);
  EXPECT_EQ(h.child("dataX").rInt(), 641);  // nothing changed

  // A long key is cut, so that the types still show.
  const std::string longKey(300, 'k');
  h.addString(longKey, "x");
  const std::string message = thrown([&] { h.childAs<int32_t>(longKey); });
  EXPECT_NE(message.find("\"" + std::string(64, 'k') + "\" is a string, expected a 32-bit integer"), std::string::npos)
      << message;
}

}  // namespace

}  // namespace quorel
