#!/bin/sh
# A package removal program: leaves a mark in the base folder, which the removal keeps.
echo remove64 >> "$(dirname "$0")/../../remove64.ran"
