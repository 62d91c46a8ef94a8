# Tavrel's control surface for Ableton Live. Live loads this package when the
# user picks "Tavrel" in a Control Surface slot and calls create_instance.
from .Tavrel import Tavrel


def create_instance(c_instance):
    return Tavrel(c_instance)
