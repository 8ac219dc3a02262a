/*
 * Gives the element base classes their run-time class records, empty streaming and default
 * behaviour: a percept that does not override Perceive gives 0, an effect that does not override
 * Execute returns 2.
 */
#include "Middleware/TarnAI/ATNElement.h"

#include "Middleware/TarnAI/ATNStreamResult.h"

IMPLEMENT_ABSTRACT_RUNTIME_CLASS(TATNCompoundedElement, TRootObject)
IMPLEMENT_ABSTRACT_RUNTIME_CLASS(TATNPercept, TATNCompoundedElement)
IMPLEMENT_ABSTRACT_RUNTIME_CLASS(TATNEffect, TATNCompoundedElement)

// An element's arguments belong to the network data; nothing is streamed.
IMPLEMENT_ATN_EMPTY_STREAMING(TATNCompoundedElement)

float TATNPercept::Perceive(TATNCursor*, TATNThreadCursor*, TATNMarshall*, TATNMarshall*) { return 0.0f; }

int32_t TATNEffect::Execute(TATNCursor*, TATNThreadCursor*, TATNMarshall*, TATNMarshall*) { return 2; }
