// The detail marker: the library part of every marker object the foundation tools
// make (markings, plinth labels, slab level markings, column markers) and of the
// drawings' section markers. Its parameter names and the values written into them
// are the interface: "iText1".."iText8", "iShowLine", "iCenterText", "iTextXoff",
// "iTextYoff", "iTypeID", "A", "B", "iPolyTbl".
#pragma once
#include <string>

#include "Core/Services.hpp"
#include "FoundationDrawings/PermitScript.hpp"
#include "HostAPI/Records.hpp"
#include "KlHost/ParamHandler.hpp"
#include "SpXml/XMLItem.hpp"

// The detail marker's unique ID.
constexpr const char* kDetMarkerUnId =
    "{E899CE42-7277-4573-ACBD-0C28BBA80511}-{4D959263-3015-4f81-9146-9C1D0C705902}";
// Text parameters the part holds.
constexpr int kDetMarkerTextCount = 8;
// UTF-16 units a text parameter holds.
constexpr std::size_t kDetMarkerTextUnits = 255;

// The part's name in messages: "SparvikDetMerkki" in Finnish, else "SparvikDetMarker".
std::string DetMarkerName();
// The part's library index; kl::CAcadException with the host's error and the add-on's
// text #23 naming the part when no loaded library holds it.
Int32 GetDetMarkerLibInd(const CFrameServices& services);

// Prepares a detail-marker object for creation: the record from the host's object
// defaults (angle 0, absolute sizes A and B from the part), the handler on the part's
// default parameters, the settings node's children applied (all but "script", not
// strict) when the node is not empty. The caller sets story, layer, position,
// angle, sizes and texts and creates the object (CreatePreparedMarker).
void CreateDetMarker(const CFrameServices& services, HostElementRecord& record, kl::CParamHandler& params,
                     const XMLItem& settings);
// Creates the prepared object with the handler's parameters; its GUID. A refusal
// throws kl::CAcadException with the host's error, `failed` and the given GUID.
API_Guid CreatePreparedMarker(HostElementRecord& record, kl::CParamHandler& params, const char* failed,
                              const API_Guid& about = API_Guid{});

// Writes the texts into "iText<first>", "iText<first + 1>" ..., each cut to what the
// parameter holds on a character boundary; texts past the part's parameters are
// passed over (the handler reports them as not set).
void SetMarkerTexts(kl::CParamHandler& params, const std::vector<std::u16string>& texts, int first = 1);
// The text cut to at most `units` UTF-16 units, never between the two halves of a pair.
std::u16string PermitCutUnits(const std::u16string& text, std::size_t units);
// Sets the object's sizes A and B in the record and the parameters.
void SetMarkerSize(HostElementRecord& record, kl::CParamHandler& params, double a, double b);
