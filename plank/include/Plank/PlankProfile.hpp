// Section and lengthwise profiles of a timber plank: polygons kept in number-array
// parameters as flat lists of (x, y, status) triples, the notation of the host's
// library-part scripts.
//
// Section profile ("iMatProfileTbl", GetMatProfile; status rounded): 0..99 a vertex,
// 900..999 the centre of the next arc, 3000..3099 the end point of an arc around
// that centre (completed by the next vertex), 4000..4099 an arc by the angle y
// (degrees); anything else is a bad status.
// Lengthwise profiles ("iMatProfileXzBeg", "...Mid", "...End", GetGdlPolyParam;
// status truncated): below 0 a vertex that closes its contour, 0..99 a vertex,
// 900..999 the centre of the following arcs, 4000..4099 an arc by the angle y or,
// with y = 360, a full circle of radius x; other statuses are ignored.
// Written (PutGdlPolyParam): 15 a vertex, 900 an arc centre, 4015 an arc by angle,
// 4079 a full circle, -1 the closing repeat of a contour's first vertex.
//
// Arrays are read as far as values exist: a trailing incomplete triple and cells
// beyond the array's data are ignored.
#pragma once
#include "KlgeoPoly/Poly.hpp"

class CFrameElemBase;
class IFramePlankHandler;

// The section profile; false (the polygon empty) when the parameter is missing,
// holds fewer than three values or a bad status (logged "GetMatProfile: Bad status
// code %d - edit the profile from xml-file"), or the polygon cannot be finished.
bool GetMatProfile(CFrameElemBase& plank, CklgeoPoly& poly);
// A lengthwise profile; false when the parameter is missing, holds fewer than nine
// values, or the polygon cannot be finished.
bool GetGdlPolyParam(CFrameElemBase& plank, CklgeoPoly& poly, const char* name);
// Writes the polygon into an existing number-array parameter, every y moved by the
// offset; a parameter the library part lacks is left alone.
void PutGdlPolyParam(CFrameElemBase& plank, const CklgeoPoly& poly, double yOffset, const char* name);
void SetProfileTbl(CFrameElemBase& plank, const CklgeoPoly& poly, double yOffset);
// A lengthwise profile fitted to the plank's height: moved to start at (0, 0);
// with a full-width bottom edge raised so that its top lies at the height and cut
// at 0, with a full-width top edge cut at the height. Without a polygon the
// parameter becomes empty.
void SetProfilePoly(IFramePlankHandler& plank, const CklgeoPoly* poly, const char* name);
// After a change of the plank's height: each lengthwise profile that reads as a
// polygon is fitted again.
void RefitLengthwiseProfiles(IFramePlankHandler& plank);
