#pragma once
// The figures of one cloud instance type (cores, memory, local disk, network). A plain record:
// any thread.

#include <QString>

namespace vantrelcore {

class CloudInstanceTypeDef {
public:
    QString instance_type;
    int cpu_cores = 0;
    int gpu_cores = 0;
    // Memory in gibibytes.
    double memory_gb = 0.0;
    // Size of the local SSD storage in gigabytes; 0 when the type has none.
    int local_ssd = 0;
    // The cloud the type belongs to ("AWS", or "LOCAL" for this computer).
    QString cloud = QStringLiteral("AWS");
    // Compute power relative to the smallest general-purpose type.
    double power = 1.0;
    // Network bandwidth in Gb; a leading "~" marks an upper bound ("~10").
    QString network;

    bool operator==(const CloudInstanceTypeDef &) const = default;
};

}  // namespace vantrelcore
