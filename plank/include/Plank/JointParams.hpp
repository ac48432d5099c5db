// CFrameJointParams: the parameters of one joint of a plank to the side of another
// (tenon and mortise, dovetail, hidden shoe, balk wedge or a plain cut), and the
// marking settings read together with them.
//
// The record is stored byte for byte inside a tenon operation's record in the
// plank's "FROD" block, so its layout (280 bytes, the offsets asserted below) is
// part of the file format and must not change.
#pragma once
#include <cstddef>
#include <string>

#include "GSRoot/Definitions.hpp"

class CFrameXmlPresets;
class XMLItem;
struct API_Guid;
struct CFrameJointMarkParams;
namespace UC {
class UC257;
}

// Joint types.
constexpr Int32 kJointMortise = 1;
constexpr Int32 kJointDovetail = 2;
constexpr Int32 kJointHiddenShoe = 3;
constexpr Int32 kJointBalkWedge = 4;
constexpr Int32 kJointCut = 1000;

struct CFrameJointParams {
  // Fills the fields a preset or rule node gives (the others are left as they
  // were): the type from the node's name or, for a "preset" node, its "type".
  // A reference plank (by GUID, may be null) makes "lenrelative" a share of its
  // width; marks (may be null) reads "dontcuttarget" and the marking attributes.
  static void ReadXml(CFrameJointParams& params, const XMLItem& node, const API_Guid* refPlank,
                      CFrameJointMarkParams* marks);
  // Adds the preset attributes to the node, numbers trimmed after "%0.6f".
  static void WriteXml(const CFrameJointParams& params, XMLItem& node);
  // What a balk wedge made from a page's settings takes: a top border of about zero
  // (-0.0001 to 0.001) means none, so the wedge's standard -0.04 is used; it has no end
  // or side gap and no angle. Other joint types are left as they are.
  static void ApplyBalkWedgeDefaults(CFrameJointParams& params);

  Int32 type;        // kJoint...
  Int32 removepart;  // 0 both pieces, 1 up, 2 down, 3 the piece nearer to refPoint
  double extendmaxlen;
  double jointgap;
  double refPoint[3];  // for removepart 3
  double len;          // tenon length
  double bordertop;
  double borderbot;
  double borderside;
  double roundingr;
  double endgap;
  double sidegap;
  double topgap;
  double angle;  // dovetail angle, radians
  unsigned char flags120[2];
  unsigned char dontcuttarget;
  unsigned char toend;
  unsigned char autoupdate;  // the tenon operation's automatic update
  unsigned char makeOps;     // record the joint as tenon operations
  unsigned char endshapeDelFirst;
  unsigned char unused127;
  char shoeid[24];
  double shoedrilly1;
  Int32 endshape;
  Int32 shoeside;
  double expandopfind;
  Int32 tenonanchor;
  unsigned char tenonuseheight;
  unsigned char joinends;
  unsigned char tenonusewidth;
  unsigned char unused183;
  double bottomwidth;
  double tenonheight;
  double tenonmovex;  // negated when the plank is mirrored across
  double tenonrot;    // negated when the plank is mirrored across
  unsigned char doubletenon;
  unsigned char unused217[7];
  double doublelen;
  double doublebot;
  double doubletop;
  double doubleleft;  // exchanged with doubleright when the plank is mirrored across
  double doubleright;
  double housing;
  double housingoversize;
};

static_assert(sizeof(CFrameJointParams) == 280, "stored byte for byte");
static_assert(offsetof(CFrameJointParams, len) == 48, "stored layout");
static_assert(offsetof(CFrameJointParams, borderside) == 72, "stored layout");
static_assert(offsetof(CFrameJointParams, flags120) == 120, "stored layout");
static_assert(offsetof(CFrameJointParams, autoupdate) == 124, "stored layout");
static_assert(offsetof(CFrameJointParams, shoeid) == 128, "stored layout");
static_assert(offsetof(CFrameJointParams, endshape) == 160, "stored layout");
static_assert(offsetof(CFrameJointParams, expandopfind) == 168, "stored layout");
static_assert(offsetof(CFrameJointParams, tenonuseheight) == 180, "stored layout");
static_assert(offsetof(CFrameJointParams, tenonusewidth) == 182, "stored layout");
static_assert(offsetof(CFrameJointParams, bottomwidth) == 184, "stored layout");
static_assert(offsetof(CFrameJointParams, tenonmovex) == 200, "stored layout");
static_assert(offsetof(CFrameJointParams, doubletenon) == 216, "stored layout");
static_assert(offsetof(CFrameJointParams, doubleleft) == 248, "stored layout");
static_assert(offsetof(CFrameJointParams, housingoversize) == 272, "stored layout");

// The marking settings read together with the joint parameters: where a joint
// is marked on the receiving plank and with which text.
struct CFrameJointMarkParams {
  std::string marktext;  // "<l>"/"<L>" the meeting plank's length, "<id>"/"<ID>" its element ID
  unsigned char domark = 0;
  unsigned char markdir = 0;
  unsigned char markside = 0;  // face 1..6 of the marked plank
  unsigned char markauto = 0;
  Int32 marklines = 0;  // 0 the two side lines, else the centre line (-1 also flag bit 2)
  Int32 markposx = 0;
  Int32 markposy = 0;
  double markfontsize = 0;
};

// The joint presets of the join-to-side dialog and tool.
constexpr const char* kJointPresetFile = "SparvikTenonMortPresets.xml";
constexpr const char* kJointPresetRoot = "jointosidedlg";
// Opens the preset list on the joint preset file of the user settings folder.
void OpenJointPresets(CFrameXmlPresets& presets, UC::UC257* popup);
