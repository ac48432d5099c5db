// Faces: their planes and jamb depths, slanted walls, and the joining of the faces
// of close openings by the combine rules.
#include <gtest/gtest.h>

#include <cmath>

#include "CoverFixture.hpp"
#include "GSRoot/RealMath.hpp"
#include "HostAPI/ErrorCodes.hpp"

namespace covertest {
namespace {

struct CoverFaces : CoverFixture {
  // The faces a create run collects for the elements; nothing is generated.
  std::vector<CFrameCoverFacePtr> Faces(const std::vector<API_Guid>& elements, CFrameCoverToolSettings settings,
                                        GSErrCode* answer = nullptr) {
    std::vector<CFrameCoverFacePtr> faces;
    CFrameOpEnv env(Settings().Services(), true);
    const GSErrCode err = RunEnvCommand(
        env, false,
        [&] {
          CFrameCoverHandler handler(env.Context(), GetCoverXml(Settings().Services()));
          handler.CollectFaces(CoverTargets(elements), settings, false);
          // The handler lives only inside this lambda, so the shared pointers are copied out to
          // keep the faces alive after the command ends.
          faces = handler.faces;
        },
        true);
    if (answer != nullptr) *answer = err;
    return faces;
  }
  static std::string FrameScript(double move, int anchorGlobal) {
    // The search text is 8 characters long and includes the closing bracket, so it matches neither
    // "</covertype>" nor "</covertypes>". The script therefore lands just before the end of the
    // cover element, and the replacement puts the closing tag back.
    return TypesFile(SimpleType("T", "")).replace(
        TypesFile(SimpleType("T", "")).find("</cover>"), 8,
        "<openings_script>function GetOpeningData(guid) gFrameThick = 0.07 gFrameMove = " + std::to_string(move) +
            " gFrameAnchor = " + std::to_string(anchorGlobal) + " return false end</openings_script></cover>");
  }
  // Settings1 gives only side 1 a type and places it on the right. Both are changed here, so that
  // one run yields a face on each side of the wall.
  static CFrameCoverToolSettings BothSides() {
    CFrameCoverToolSettings s = Settings1("T");
    s.side2.SetTypeId("T");
    s.placement = kCoverPlaceLeft;  // side 1 on the left face
    return s;
  }
  // The face whose normal's y component has the sign (the left face's normal points to -y).
  static const CFrameCoverLines* FaceWithNormalY(const std::vector<CFrameCoverFacePtr>& faces, double sign) {
    // The result points into a face owned by the caller's vector, so that vector must outlive it.
    // It is null if no normal points that way, which callers check before use.
    for (const auto& f : faces)
      if (f->plane.b * sign > 0.5) return f.get();
    return nullptr;
  }
};

// Right and left jamb depths by the opening's side and the frame's anchor: b the
// frame's position, e the wall thickness less b and the frame's thickness.
TEST_F(CoverFaces, JambDepthsFollowTheOpeningSideAndTheFrameAnchor) {
  // With a wall of 0.3 and the script's frame thickness of 0.07, e is 0.18. Changing either the
  // opening side or the anchor swaps the two depths, and changing both swaps them back.
  const double b = 0.05, e = 0.3 - 0.05 - 0.07;
  struct Case {
    UInt8 oside;
    int anchorGlobal;  // gFrameAnchor; the anchor flag is set by 0
    double left, right;
  } const cases[] = {{0, 1, e, b}, {0, 0, b, e}, {1, 1, b, e}, {1, 0, e, b}};
  for (const Case& c : cases) {
    // The anchor is part of the script, so the types file is written anew for each case. Each case
    // also gets its own wall and window, and only that window is handed to Faces.
    WriteTypes(FrameScript(b, c.anchorGlobal));
    const API_Guid wall = Wall();
    SpHost::Element w = SpHost::MakeOpening(HostElemType::Window, wall, windowPart, 3.0, 1.2, 1.2, 0.9);
    w.rec.opening().oside = c.oside;
    w.rec.opening().reflected = c.oside;
    const API_Guid window = Test().Create(w);
    const auto faces = Faces({window}, BothSides());
    const CFrameCoverLines* left = FaceWithNormalY(faces, -1);
    const CFrameCoverLines* right = FaceWithNormalY(faces, 1);
    ASSERT_TRUE(left != nullptr && right != nullptr) << LogText();
    EXPECT_NEAR(left->geo.lines[0].jamb, c.left, 1e-9) << int(c.oside) << c.anchorGlobal;
    EXPECT_NEAR(right->geo.lines[0].jamb, c.right, 1e-9) << int(c.oside) << c.anchorGlobal;
    EXPECT_EQ(left->side.sideFlag, 1);
    EXPECT_EQ(right->side.sideFlag, 0);
  }
}

// The wall fills y from 0 to 0.3, so the boards' distance is added outward on both sides: 0.3 +
// 0.047 = 0.347 on the left, 0 - 0.01 = -0.01 on the right.
TEST_F(CoverFaces, FacePlanesLieOnTheWallSurfacesAtTheBoardsDistance) {
  WriteTypes(TypesFile(SimpleType("T", "")));
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  CFrameCoverToolSettings s = BothSides();
  s.side1.distance = 0.047;
  s.side2.distance = 0.01;
  const auto faces = Faces({window}, s);
  const CFrameCoverLines* left = FaceWithNormalY(faces, -1);
  const CFrameCoverLines* right = FaceWithNormalY(faces, 1);
  ASSERT_TRUE(left != nullptr && right != nullptr);
  EXPECT_NEAR(left->plane.origin[1], 0.3 + 0.047, 1e-9);
  EXPECT_NEAR(right->plane.origin[1], -0.01, 1e-9);
  for (const CFrameCoverLines* f : {left, right}) {
    EXPECT_NEAR(f->plane.x[0], 1.0, 1e-12);
    EXPECT_NEAR(f->plane.y[2], 1.0, 1e-12);
    // The origin must satisfy the plane equation. Both normals point towards the wall, so on the
    // left the product is -0.347 and d has to be 0.347; on the right they are -0.01 and 0.01.
    EXPECT_NEAR(f->plane.Normal().Dot(f->plane.Origin()) + f->plane.d, 0.0, 1e-12);
  }
}

// A depth below zero moves the face back into the wall by its size; its lines get 0.
TEST_F(CoverFaces, ANegativeJambDepthMovesTheFace) {
  WriteTypes(FrameScript(0.28, 1));  // e = 0.3 - 0.28 - 0.07 = -0.05 on the left face
  const API_Guid wall = Wall();
  const API_Guid window = Window(wall, 3.0);
  const auto faces = Faces({window}, BothSides());
  const CFrameCoverLines* left = FaceWithNormalY(faces, -1);
  ASSERT_NE(left, nullptr);
  EXPECT_NEAR(left->plane.origin[1], 0.25, 1e-9);
  // The offset d has to move with the origin: at y = 0.25 with the normal towards -y it must be
  // 0.25, or the plane would still describe the old position.
  EXPECT_NEAR(left->plane.Normal().Dot(left->plane.Origin()) + left->plane.d, 0.0, 1e-12);
  EXPECT_EQ(left->geo.lines[0].jamb, 0.0);
}

TEST_F(CoverFaces, WallsLeaningDifferentlyOnTheirTwoFacesAreRefused) {
  WriteTypes(TypesFile(SimpleType("T", "")));
  const double deg = GS::Pi / 180;
  // One difference lies below a tenth of a degree and is accepted, the other lies above it and is
  // refused. The exact limit between 0.05 and 0.2 degrees is not pinned down here.
  for (const double diff : {0.05 * deg, 0.2 * deg}) {
    SpHost::Element w = SpHost::MakeWall({0, 0}, {6, 0}, 0.3, 2.7);
    w.rec.wall().slantAngle = GS::Pi / 2;
    w.rec.wall().slantAngle2 = GS::Pi / 2 + diff;
    const API_Guid wall = Test().Create(w);
    const API_Guid window = Window(wall, 3.0);
    GSErrCode err = NoError;
    const auto faces = Faces({window}, Settings1("T"), &err);
    if (diff < 0.1 * deg) {
      EXPECT_EQ(err, NoError) << LogText();
      // Only side 1 has a type in these settings, hence one face and not two.
      EXPECT_EQ(faces.size(), 1u);
    } else {
      EXPECT_EQ(err, APIERR_GENERAL);
      EXPECT_NE(LogText().find("Double slanted walls not supported."), std::string::npos) << LogText();
    }
  }
}

// --- joining faces ------------------------------------------------------------------------

API_Guid G(int n) {
  API_Guid g{};
  // Every byte is set to n, so values from 1 to 255 give distinct IDs that are not null. Openings
  // use small numbers and groups start above 100, which keeps the two apart.
  std::memset(&g, n, sizeof g);
  return g;
}

// A face of the wall (0,0)-(10,0) with a window x0..x1, y 0.9..2.1.
CFrameCoverFacePtr WindowFace(int opening, double x0, double x1, const char* type = "T", int group = 1,
                              double normalY = 1) {
  auto f = std::make_shared<CFrameCoverLines>();
  f->opening = G(opening);
  f->openings.insert(G(opening));
  f->groupGuid = G(100 + group);
  f->side.SetTypeId(type);
  f->plane.x[0] = 1;
  f->plane.y[2] = 1;
  f->plane.b = normalY;
  // The corners run counter-clockwise from the bottom left, so the lines come out as sill, right
  // side, head, left side. The head runs right to left, and tests that index the lines rely on
  // this order.
  const double c[4][2] = {{x0, 0.9}, {x1, 0.9}, {x1, 2.1}, {x0, 2.1}};
  CklgeoPoly poly;
  for (int i = 0; i < 4; ++i) {
    CFrameCoverLine l;
    l.x1 = c[i][0], l.y1 = c[i][1], l.x2 = c[(i + 1) % 4][0], l.y2 = c[(i + 1) % 4][1];
    l.source = G(opening);
    f->geo.lines.push_back(l);
    poly.AddPoint(c[i][0], c[i][1]);
  }
  poly.CloseContour();
  poly.Finish();
  f->geo.polys.push_back(poly);
  return f;
}

std::vector<CFrameCoverFacePtr> Join(std::vector<CFrameCoverFacePtr> faces, const std::string& rulesXml) {
  const XMLItem node = XMLItem::Parse(rulesXml.c_str());
  std::vector<CFrameCoverFacePtr> out;
  CombineCoverFaces(
      out, faces,
      [&](const std::string& type, CFrameCoverCombineRules& rules) {
        // Rules are cleared first so that nothing left in the object counts. A type other than "T"
        // then ends up with no rules at all.
        rules.Clear();
        if (type != "T") return;
        for (Int32 i = 0; i < node.GetChildCount(); ++i) {
          const XMLItem c = node.GetChild(i);
          CFrameCoverCombineRule r;
          r.maxDist = c.GetAttrDouble("maxdist", 0);
          r.setType = c.GetAttrStr("settype");
          r.skipDiffLen = std::string(c.GetAttrStr("skipdifflen")) == "1";
          r.material = c.GetChildByPath("material");
          // The largest distance over all rules and the largest over rules with a set type are
          // kept separately, and both must agree with the list filled below.
          rules.maxAll = std::max(rules.maxAll, r.maxDist);
          if (!r.setType.empty()) rules.maxSet = std::max(rules.maxSet, r.maxDist);
          rules.rules.push_back(r);
        }
      },
      nullptr);
  return out;
}

double Area(const CklgeoPolyList& polys) {
  double total = 0;
  for (const CklgeoPoly& p : polys) {
    double a = 0;
    p.GetArea(a);
    total += a;
  }
  return total;
}

std::size_t CountLines(const CFrameCoverLines& f, bool vertical) {
  return std::size_t(std::count_if(f.geo.lines.begin(), f.geo.lines.end(), [&](const CFrameCoverLine& l) {
    // Lines of no length are left out, as they would otherwise pass for vertical ones. With
    // vertical false, sloping lines are counted too.
    return l.Length() > 1e-9 && (std::fabs(l.x2 - l.x1) < 1e-9) == vertical;
  }));
}

// Two windows 0.1 apart under a plain rule: one face, one line where their facing
// edges were, heads and sills one line each, the gap part of the opening polygons.
TEST(CoverJoin, ClosePlainFacesBecomeOneWithMergedLines) {
  const auto out = Join({WindowFace(1, 1.5, 2.5), WindowFace(2, 2.6, 3.6)}, R"(<r><combine maxdist="0.15"/></r>)");
  ASSERT_EQ(out.size(), 1u);
  const CFrameCoverLines& f = *out[0];
  EXPECT_EQ(f.openings.size(), 2u);
  EXPECT_EQ(CountLines(f, false), 2u);
  EXPECT_EQ(CountLines(f, true), 3u);
  for (const CFrameCoverLine& l : f.geo.lines) {
    if (std::fabs(l.y2 - l.y1) > 1e-9) continue;
    // Head and sill run in opposite directions, so the ends are compared by smaller and larger x.
    EXPECT_NEAR(std::min(l.x1, l.x2), 1.5, 1e-9);
    EXPECT_NEAR(std::max(l.x1, l.x2), 3.6, 1e-9);
  }
  std::size_t inner = 0;
  for (const CFrameCoverLine& l : f.geo.lines)
    if (std::fabs(l.x2 - l.x1) < 1e-9 && (std::fabs(l.x1 - 2.5) < 1e-9 || std::fabs(l.x1 - 2.6) < 1e-9)) ++inner;
  // The merged line may lie on either window's edge, at 2.5 or 2.6, but only one of the two may
  // remain.
  EXPECT_EQ(inner, 1u);
  // Two windows of 1.0 x 1.2 give 2.4 and the gap of 0.1 x 1.2 adds 0.12, together 2.52.
  EXPECT_NEAR(Area(f.geo.polys), 2.1 * 1.2, 1e-9);
  EXPECT_EQ(f.combined.size(), 2u) << "both openings' own geometry";
  EXPECT_EQ(f.geo.linesBefore.size(), 8u);
}

TEST(CoverJoin, ASetTypeRuleMakesACombinedPiece) {
  const auto out = Join({WindowFace(1, 1.5, 2.5), WindowFace(2, 2.6, 3.6)},
                        R"(<r><combine maxdist="0.3" settype="mullion"><material id="M"/></combine></r>)");
  ASSERT_EQ(out.size(), 1u);
  std::vector<const CFrameCoverLine*> pieces;
  for (const CFrameCoverLine& l : out[0]->geo.lines)
    if (l.IsCombined()) pieces.push_back(&l);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0]->setType, "mullion");
  // This is the measured gap, 2.6 - 2.5, and not the rule's maximum of 0.3.
  EXPECT_NEAR(pieces[0]->combineDist, 0.1, 1e-9);
  EXPECT_NEAR(pieces[0]->Length(), 1.2, 1e-9);
  EXPECT_STREQ(pieces[0]->material.GetAttr("id"), "M");
  EXPECT_EQ(out[0]->GetLineKindName(*pieces[0]), "mullion");
}

TEST(CoverJoin, OtherGroupsTypesOrPlanesNeverJoin) {
  const char* rules = R"(<r><combine maxdist="0.15"/></r>)";
  struct Case {
    const char* name;
    CFrameCoverFacePtr second;
  } const cases[] = {{"another group", WindowFace(2, 2.6, 3.6, "T", 2)},
                     {"another type", WindowFace(2, 2.6, 3.6, "U")},
                     {"another plane", WindowFace(2, 2.6, 3.6, "T", 1, -1)},
                     {"too far", WindowFace(2, 2.7, 3.7)}};
  for (const Case& c : cases) EXPECT_EQ(Join({WindowFace(1, 1.5, 2.5), c.second}, rules).size(), 2u) << c.name;
  EXPECT_EQ(Join({WindowFace(1, 1.5, 2.5), WindowFace(2, 2.6, 3.6)}, rules).size(), 1u);
}

// In the plain pass faces whose boxes lie within the largest distance join even when
// no pair of lines matches a rule: their lines are appended.
TEST(CoverJoin, CloseFacesWithoutFacingLinesStillJoin) {
  auto upper = WindowFace(2, 1.6, 2.4);  // a shorter edge: the rule skips it
  // The lines now span y 2.2 to 3.4, which is 0.1 above the lower window's head at 2.1 and so
  // within the rule's distance.
  for (CFrameCoverLine& l : upper->geo.lines) l.y1 += 1.3, l.y2 += 1.3;
  // Only the lines were raised; the polygon would still lie at the old height, over the lower
  // window.
  upper->geo.polys.clear();
  const auto out = Join({WindowFace(1, 1.5, 2.5), upper}, R"(<r><combine maxdist="0.15" skipdifflen="1"/></r>)");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->geo.lines.size(), 8u);
}

// Face coordinates hold on both faces of a wall: the kind names of a window's lines.
TEST(CoverJoin, LineKindNamesFollowWhereTheOtherLinesLie) {
  const auto single = WindowFace(1, 1.5, 2.5);
  const char* expected[4] = {"horizontalbot", "vertical", "horizontaltop", "vertical"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(single->GetLineKindName(single->geo.lines[std::size_t(i)]), expected[i]) << i;
  const auto joined = Join({WindowFace(1, 1.5, 2.5), WindowFace(2, 2.6, 3.6)}, R"(<r><combine maxdist="0.15"/></r>)");
  std::vector<std::string> names;
  for (const CFrameCoverLine& l : joined[0]->geo.lines) names.push_back(joined[0]->GetLineKindName(l));
  // The merged line is the one upright with other lines on both sides of it.
  EXPECT_EQ(std::count(names.begin(), names.end(), "verticalmid"), 1);
  auto lone = WindowFace(1, 1.5, 2.5);
  lone->geo.lines.resize(1);
  EXPECT_EQ(lone->GetLineKindName(lone->geo.lines[0]), "horizontaltop") << "nothing above";
  CFrameCoverLine slope;
  slope.x1 = 1.5, slope.y1 = 2.1, slope.x2 = 2.0, slope.y2 = 2.6;
  // The slope rises from the head at 2.1 to 2.6. It is added to the face before its name is asked
  // for, since the name depends on where the face's other lines lie.
  single->geo.lines.push_back(slope);
  EXPECT_EQ(single->GetLineKindName(slope), "inclinedtop");
}

}  // namespace
}  // namespace covertest
