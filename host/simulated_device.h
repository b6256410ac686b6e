// A `plug` command's device for the simulated bus: a wheel mouse, edited as the command says.
#pragma once

#include "platform/usb/SimulatedBus.h"
#include "script/commands.h"

platform::usb::SimulatedDevice MakeSimulatedDevice(const script::PlugDevice& plug);
