#pragma once
// The animation runtime's conversion of a node's extended data into a
// record of a known layout (here the lamp layout only).
#include <cstdint>

// The light record that a lamp dummy of a model carries as extended data, in
// the exporter's field order.
struct granny_light_record {
    int32_t Type;
    float Intensity;
    float Color[3];
    int32_t AffectDiffuse;
    int32_t AffectSpecular;
    int32_t UseNearAttenuation;
    int32_t UseFarAttenuation;
    float NearAttenuationStart;
    float NearAttenuationEnd;
    float FarAttenuationStart;
    float FarAttenuationEnd;
    float FallOff;
    float HotSpot;
    float TargetDistance;
};

// Converts a dummy's extended data into the light record: the data is
// "<field name>=<value>" items separated by ";" ("Color" takes three numbers
// separated by "|"); fields the data does not name are 0, and names the
// record does not know are skipped. False for no data.
bool GrannyConvertSingleObject(const char* data, granny_light_record* out);
