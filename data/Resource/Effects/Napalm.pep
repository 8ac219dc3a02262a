ClassName=TSharedParticleParameters
sEffectName=NAPALM
sSFXClass=TSFXFire
sEmitterClass=TFireEmitter
sSoundEffect=
fEmitterPriority=0.5
fVelocityDamping=0.8
fVelocityScale=1.0
