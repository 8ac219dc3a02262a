ClassName=TSharedParticleParameters
sEffectName=GRENADE
sSFXClass=TSFXExplosion
sEmitterClass=TExplosionEmitter
sSoundEffect=
fEmitterPriority=0.5
fVelocityDamping=0.8
fVelocityScale=1.0
