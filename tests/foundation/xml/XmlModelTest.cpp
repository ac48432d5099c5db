#include <gtest/gtest.h>

#include "XmlTestUtil.hpp"

TEST(XmlModel, EmptyNodeAcceptsEverything) {
  XMLItem empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.GetName(), nullptr);
  EXPECT_EQ(empty.GetChildCount(), 0);
  EXPECT_TRUE(empty.GetChild(0).IsEmpty());
  EXPECT_EQ(empty.GetAttr("a"), nullptr);
  EXPECT_TRUE(empty.AddChild("x").IsEmpty());
  EXPECT_EQ(empty.Detach(), -1);
  XMLItem root = XMLItem::CreateRoot("r");
  EXPECT_TRUE(root.GetChild(-1).IsEmpty());
  EXPECT_TRUE(root.GetChild(3).IsEmpty());
  EXPECT_EQ(root.GetChildOrderPos(0), -1);
}

TEST(XmlModel, OrderListInsertionKeepsEveryEntry) {
  XMLItem root = XMLItem::CreateRoot("r");
  root.AddChild("a");
  root.AddText("t0");
  root.AddChild("b");
  root.AddText("t1");
  root.AddText("t-first", 0);   // before everything: later texts renumber
  root.AddText("t-mid", 3);     // a later text follows: it moves up one index
  root.AddChild("c", false, 6); // a child at a position after which no child follows
  EXPECT_EQ(TextOf(root), "<r>t-first<a/>t0t-mid<b/>t1<c/></r>");
  ASSERT_EQ(root.GetOrderCount(), 7);
  // Within a kind the indices are increasing and complete.
  int next[4] = {0, 0, 0, 0};
  for (Int32 p = 0; p < root.GetOrderCount(); ++p) {
    Int32 e = root.GetOrderEntry(p);
    EXPECT_EQ(e >> 2, next[e & 3]++);
  }
  EXPECT_EQ(root.GetChildOrderPos(1), 4);
  EXPECT_EQ(root.GetChildOrderPos(99), 6);  // past the last: the last child
  EXPECT_EQ(root.GetChildOrderPosOf(root.GetChild(2)), 6);
  EXPECT_EQ(root.GetChildOrderPosOf(XMLItem::CreateRoot("x")), -1);
  root.DeleteText(1);
  EXPECT_EQ(TextOf(root), "<r>t-first<a/>t-mid<b/>t1<c/></r>");
  root.SetText("T", 2);
  root.SetText("end", 9);
  EXPECT_EQ(TextOf(root), "<r>t-first<a/>t-mid<b/>T<c/>end</r>");
}

TEST(XmlModel, TextInsertedWhereNoTextFollows) {
  XMLItem root = XMLItem::Parse("<r>t<a/><!--c--><b/></r>");
  root.AddText("x", 2);  // before the comment; no text after position 2
  EXPECT_EQ(TextOf(root), "<r>t<a/>x<!--c--><b/></r>");
  EXPECT_EQ(root.GetOrderEntry(2), 1 * 4 + 2);  // the second text
  EXPECT_EQ(root.GetOrderEntry(3), 0 * 4 + 3);
  EXPECT_STREQ(root.GetText(0), "t");
}

TEST(XmlModel, ChildOutlivesItsReleasedRoot) {
  XMLItem child;
  {
    XMLItem root = XMLItem::CreateRoot("r");
    child = root.AddChild("c");
    child.AddChild("g").AddAttr("k", "v");
  }
  EXPECT_TRUE(child.GetParent().IsEmpty());
  EXPECT_EQ(child.GetRefCount(), 1);
  EXPECT_EQ(TextOf(child), "<c><g k=\"v\"/></c>");
}

TEST(XmlModel, AddChildNodeMovesAndRefusesCycles) {
  XMLItem a = XMLItem::CreateRoot("a");
  XMLItem b = XMLItem::CreateRoot("b");
  XMLItem moving = a.AddChild("m");
  a.AddText("t");
  Int32 refs = moving.GetRefCount();
  b.AddChildNode(moving);
  EXPECT_EQ(moving.GetRefCount(), refs);
  EXPECT_EQ(TextOf(a), "<a>t</a>");
  EXPECT_EQ(TextOf(b), "<b><m/></b>");
  EXPECT_EQ(moving.GetParent(), b);
  // A node never becomes a child of itself or of its own descendant.
  EXPECT_TRUE(moving.AddChildNode(b).IsEmpty());
  EXPECT_TRUE(b.AddChildNode(b).IsEmpty());
  EXPECT_EQ(TextOf(b), "<b><m/></b>");
  // A parentless node gains the new parent's reference.
  XMLItem loose = XMLItem::CreateRoot("loose");
  a.AddChildNode(loose, 0);
  EXPECT_EQ(loose.GetRefCount(), 2);
  EXPECT_EQ(TextOf(a), "<a><loose/>t</a>");
}

// A document's memory lives while any handle on any of its nodes does: strings read
// from a parsed subtree stay valid after the root's handle is gone, nodes and strings
// added later belong to the same document, and a node moved into another document's
// tree survives the release of both former owners' other handles.
TEST(XmlModel, HandlesKeepTheirDocumentAlive) {
  XmlOptionsScope options;
  XMLItem kept;
  const char* value = nullptr;
  {
    XMLItem root = XMLItem::Parse("<r><a k='v&amp;w'>t&lt;u<b/></a><c/></r>");
    kept = root.GetChild(0);
    value = kept.GetAttr("k");
    kept.AddChild("added").AddText("new");
    kept.SetAttr("changed", nullptr, "k");
  }
  EXPECT_STREQ(value, "v&w");  // the former string stays until the document goes
  EXPECT_EQ(TextOf(kept), "<a k=\"changed\">t&lt;u<b/><added>new</added></a>");
  XMLItem moved;
  XMLItem target = XMLItem::CreateRoot("target");
  {
    XMLItem source = XMLItem::Parse("<s><m x='1'><n>deep</n></m></s>");
    moved = source.GetChild(0);
    target.AddChildNode(moved);
    target.AddChildNode(kept);
  }
  kept.Release();
  moved.Release();
  EXPECT_EQ(TextOf(target), "<target><m x=\"1\"><n>deep</n></m><a k=\"changed\">t&lt;u<b/><added>new</added></a></target>");
  XMLItem n = target.GetChildByPath("m/n");
  target.Release();
  EXPECT_STREQ(n.GetText(0), "deep");
  EXPECT_TRUE(n.GetParent().IsEmpty());  // nothing holds its former parent
}

TEST(XmlModel, DetachWhileIterating) {
  XMLItem root = XMLItem::Parse("<r><i drop='1'/><i/><i drop='1'/><i drop='1'/><i/></r>");
  int visited = 0;
  XMLItemIter it(root);
  XMLItem child;
  while (it.Get(child)) {
    ++visited;
    if (child.GetAttrInt("drop", 0) == 1) {
      child.Detach();
      continue;  // the next child moved into this index
    }
    it.Next();
  }
  EXPECT_EQ(visited, 5);
  EXPECT_EQ(TextOf(root), "<r><i/><i/></r>");
  XMLItemIter unbound;
  unbound.InitEmpty();
  unbound.Next();
  EXPECT_FALSE(unbound.Get(child));
}

TEST(XmlModel, AttributesAndNames) {
  XMLItem n = XMLItem::CreateRoot("Node");
  n.AddAttr("Id", "1");
  n.AddAttr("flag", nullptr);
  n.AddAttr(nullptr, "ignored");
  n.SetAttr("2", nullptr, "ID");
  n.SetAttr("x", "renamed", "flag");
  n.SetAttr("new", "fresh", "missing");
  EXPECT_EQ(TextOf(n), "<Node Id=\"2\" renamed=\"x\" fresh=\"new\"/>");
  Int32 pos = 0;
  EXPECT_STREQ(n.GetAttr("id", &pos), "2");
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(n.GetAttr("id", &pos), nullptr);
  EXPECT_EQ(n.CountChildren("x"), 0);
  n.AddChild("X");
  n.AddChild("y");
  n.AddChild("x");
  EXPECT_EQ(n.CountChildren("x"), 2);
  EXPECT_EQ(n.GetChildNth("x", 1), n.GetChild(2));
  pos = 1;
  EXPECT_EQ(n.GetChildByName("x", &pos), n.GetChild(2));
  EXPECT_EQ(pos, 3);
  n.SetName("renamed");
  EXPECT_STREQ(n.GetName(), "renamed");
}
