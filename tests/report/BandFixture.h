#pragma once
#include "platform/report/Template.h"

// A band with the fields the template tests set; the rest keep their defaults.
inline platform::report::Band makeBand(platform::report::BandType type, const QString& name,
                                       platform::report::Length height, const QString& dataSet = {},
                                       const QString& condition = {}, const QString& group = {})
{
    platform::report::Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.dataSet = dataSet;
    b.condition = condition;
    b.group = group;
    return b;
}
