// The host's error codes. Signed 32-bit, 0 is success; every failure of the host's
// add-on API is one of these, and the add-on passes them on unchanged.
#pragma once
#include "GSRoot/Definitions.hpp"

// Gives each failure a fixed compile-time number that callers compare by name. The literals have
// their top bit set, so as signed 32-bit values they are negative: 0x81060001 becomes -2130313215.
// Test for failure with != NoError, since a check for > 0 would miss them all. The low 16 bits run
// in blocks with gaps, so a value cannot be derived from its neighbour's position.
constexpr GSErrCode APIERR_GENERAL = GSErrCode(0x81060001);
constexpr GSErrCode APIERR_MEMFULL = GSErrCode(0x81060002);
constexpr GSErrCode APIERR_CANCEL = GSErrCode(0x81060003);
constexpr GSErrCode APIERR_BADID = GSErrCode(0x81060065);
constexpr GSErrCode APIERR_BADINDEX = GSErrCode(0x81060066);
// UserNewLayer returns this for an empty name or one of 256 bytes or more; 255 bytes still fit
// with the terminating zero.
constexpr GSErrCode APIERR_BADNAME = GSErrCode(0x81060067);
constexpr GSErrCode APIERR_BADPARS = GSErrCode(0x81060068);
constexpr GSErrCode APIERR_BADPOLY = GSErrCode(0x81060069);
// Live tests the database before the deleted mark, so a deleted element of another database gives
// this code, not APIERR_DELETED.
constexpr GSErrCode APIERR_BADDATABASE = GSErrCode(0x8106006A);
constexpr GSErrCode APIERR_BADWINDOW = GSErrCode(0x8106006B);
constexpr GSErrCode APIERR_BADKEYCODE = GSErrCode(0x8106006C);
constexpr GSErrCode APIERR_BADPLATFORMSIGN = GSErrCode(0x8106006D);
constexpr GSErrCode APIERR_BADPLANE = GSErrCode(0x8106006E);
constexpr GSErrCode APIERR_BADUSERID = GSErrCode(0x8106006F);
constexpr GSErrCode APIERR_NO3D = GSErrCode(0x810600C9);
constexpr GSErrCode APIERR_NOMORE = GSErrCode(0x810600CA);
constexpr GSErrCode APIERR_NOPLAN = GSErrCode(0x810600CB);
constexpr GSErrCode APIERR_NOLIB = GSErrCode(0x810600CC);
constexpr GSErrCode APIERR_NOLIBSECT = GSErrCode(0x810600CD);
constexpr GSErrCode APIERR_NOSEL = GSErrCode(0x810600CE);
constexpr GSErrCode APIERR_NOTEDITABLE = GSErrCode(0x810600CF);
constexpr GSErrCode APIERR_NOTSUBTYPEOF = GSErrCode(0x810600D0);
constexpr GSErrCode APIERR_NOTEQUALMAIN = GSErrCode(0x810600D1);
constexpr GSErrCode APIERR_NOTEQUALREVISION = GSErrCode(0x810600D2);
constexpr GSErrCode APIERR_NOUSERDATA = GSErrCode(0x810600DC);
constexpr GSErrCode APIERR_MOREUSER = GSErrCode(0x810600DD);
constexpr GSErrCode APIERR_LINKEXIST = GSErrCode(0x810600DE);
constexpr GSErrCode APIERR_LINKNOTEXIST = GSErrCode(0x810600DF);
constexpr GSErrCode APIERR_WINDEXIST = GSErrCode(0x810600E0);
constexpr GSErrCode APIERR_WINDNOTEXIST = GSErrCode(0x810600E1);
constexpr GSErrCode APIERR_UNDOEMPTY = GSErrCode(0x810600E2);
constexpr GSErrCode APIERR_ATTREXIST = GSErrCode(0x8106012D);
// Differs from APIERR_BADID: the GUID is still found in the model, but its element is marked
// deleted.
constexpr GSErrCode APIERR_DELETED = GSErrCode(0x8106012E);
constexpr GSErrCode APIERR_LOCKEDLAY = GSErrCode(0x8106012F);
constexpr GSErrCode APIERR_HIDDENLAY = GSErrCode(0x81060130);
constexpr GSErrCode APIERR_INVALFLOOR = GSErrCode(0x81060131);
constexpr GSErrCode APIERR_NOTMINE = GSErrCode(0x81060132);
constexpr GSErrCode APIERR_NOACCESSRIGHT = GSErrCode(0x81060133);
constexpr GSErrCode APIERR_MODULNOTINSTALLED = GSErrCode(0x81060191);
constexpr GSErrCode APIERR_MODULCMDMINE = GSErrCode(0x81060192);
constexpr GSErrCode APIERR_MODULCMDNOTSUPPORTED = GSErrCode(0x81060193);
constexpr GSErrCode APIERR_MODULCMDVERSNOTSUPPORTED = GSErrCode(0x81060194);
constexpr GSErrCode APIERR_NOMODULEDATA = GSErrCode(0x81060195);
constexpr GSErrCode APIERR_NOTINIT = GSErrCode(0x81060385);
constexpr GSErrCode APIERR_NESTING = GSErrCode(0x81060386);
// User edits also return this for a valid element in the wrong combination, such as a door copied
// without its wall.
constexpr GSErrCode APIERR_NOTSUPPORTED = GSErrCode(0x81060387);
constexpr GSErrCode APIERR_REFUSEDCMD = GSErrCode(0x81060388);
constexpr GSErrCode APIERR_REFUSEDPAR = GSErrCode(0x81060389);
constexpr GSErrCode APIERR_MISSINGCODE = GSErrCode(0x810603E9);
