# Start-up script: opens the default world (python/world/).
import world

world.open_world()
